#pragma once
// One batch run, handed from stage to stage: what was asked, the converter's
// settings, the files and what became of them, the report.

#include "batch/batch_arguments.h"
#include "batch/batch_inputs.h"
#include "batch/batch_plan.h"
#include "batch/batch_report.h"
#include "cli/command_line.h"
#include "engine/host/conversion_job.h"
#include "settings/app_settings.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace quorvel {

struct BatchRun {
    QString program;
    BatchRequest request;
    AppSettings& s = Settings();
    ConversionJob job;
    ParseState state;         // of the converter's options
    QStringList params;       // the converter's options, cleaned
    QString current;          // the folder relative names are taken against
    QString givenOutput;      // the output folder as given
    int64_t outputKind = -1;  // FileSize of the output folder: -1 missing, -2 a folder
    BatchInputs inputs;
    bool namesKnown = false;  // every output name is known before its file converts
    std::vector<BatchFile> files;
    std::vector<size_t> queue;  // the files to convert, in the order of files
    ReportFile report;
    BatchTally tally;
    std::chrono::steady_clock::time_point started;
    bool terminal = false;  // the progress line and the summary go to a terminal
    bool stopped = false;   // a stop signal stopped the workers
    QString base;           // --base made absolute, ending in "/"; empty without it
    QString host;     // gethostname, named in every report line
    QString version;  // the tool's version text
    QString digest;   // OptionsDigest: what shapes every output's bytes
};

inline int64_t MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace quorvel
