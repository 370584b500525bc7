#pragma once
// The settings and job of one console conversion, set up as the console sets
// them: for the engine tests that call ConvertOneFile with options.

#include "cli/command_line.h"
#include "engine/host/conversion_job.h"
#include "engine/host/engine.h"
#include "engine/host/format_table.h"
#include "settings/app_settings.h"

#include <gtest/gtest.h>

#include <FreeImage.h>
#include <IL/il.h>
#include <IL/ilu.h>
#include <QString>
#include <QStringList>

namespace quorvel::test {

// The engine linked in and started as a conversion starts it, with FreeImage's
// complaints left unsaid, and the formats the console reads and writes.
inline void StartLinkedInEngine()
{
    ilInit();
    iluInit();
    UseEngine(&BuiltInEngine());
    FreeImage_SetOutputMessage([](FREE_IMAGE_FORMAT, const char*) {});
    BuildInputFormats(Formats());
    BuildOutputFormats(Formats());
}

// `options` parsed into fresh settings; the job converts into `folder` (a
// trailing "/" is added), and the task returned is `input` within it. A refused
// option is a test failure.
inline ConversionTask PrepareConsoleConversion(const QStringList& options, const QString& folder, const QString& input,
                                               AppSettings& s, ConversionJob& job)
{
    ResetSettings(s, true);
    ResetConversionJob(job);
    ParseState state;
    ParseOptions(CleanParameters(options), s, job, state);
    EXPECT_TRUE(state.error.isEmpty()) << state.error.toStdString();
    job.outputFolder = folder + u'/';
    job.outputFormat = QStringLiteral("dds");
    job.inputFormat = QStringLiteral("png");
    job.autoBpp = 1;
    job.consoleRun = 1;
    return TaskForFile(job, input);
}

}  // namespace quorvel::test
