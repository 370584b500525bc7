#pragma once
// What every face applies before a run: which input file is taken, and the
// settings no run can start with. The faces map a refusal to their own text.

#include "engine/host/conversion_job.h"
#include "engine/host/format_table.h"
#include "settings/app_settings.h"

#include <QString>

namespace quorvel {

// The name rule: the extension, in any case, is one the table reads.
bool IsInputFileName(const FormatTable& formats, const QString& path);
// The folders of path below baseFolder; empty when it is not below it.
QString RelativeSubfolder(const QString& path, const QString& baseFolder);
// Makes path the job's one queued file, its subfolder taken below baseFolder.
// False, and the queue left as it was, for an empty file or a name of another
// kind; a missing file is taken (the worker counts it as not converted).
bool QueueInputFile(ConversionJob& job, const FormatTable& formats, const QString& path, const QString& baseFolder);

// Why the settings cannot start a run.
enum class RunRefusal {
    None,
    ZeroWidth,              // resize with a width of 0
    ZeroHeight,             // resize with a height of 0
    WatermarkFont,          // a text watermark whose font does not load
    EmptyWatermarkImage,    // a picture watermark without a file name
    MissingWatermarkImage,  // a picture watermark whose file is missing or empty
};

// The resize values: width before height.
RunRefusal CheckResizeValues(const AppSettings& s);
using WatermarkFontLoader = bool (*)(const AppSettings&);
// The watermark's font or picture. Loads the font of a text watermark (none
// loads without a loader); it stays loaded until ReleaseRunFont.
RunRefusal CheckWatermarkValues(const AppSettings& s, WatermarkFontLoader loadFont);

}  // namespace quorvel
