#pragma once
// The console conversion driver: checks, the debug dump, one queued file, the run, the summary.

#include "engine/host/conversion_job.h"
#include "settings/app_settings.h"

#include <QString>

namespace quorvel {

// The console run of the input argument the job holds.
int RunConsoleConversion(bool quiet, ConversionJob& job);
// The checks of a console run past its input file and output folder: output
// format, bit depth and every operation's values, printing nothing; false with
// the catalogue's error text. A text watermark's font stays loaded until
// ReleaseRunFont.
bool CheckConsoleSettings(AppSettings& s, ConversionJob& job, QString& error);
// One line on standard error per file of the job that did not convert:
// "<program>: <file>: <reason>". Returns how many there were.
int ReportFailedFiles(const ConversionJob& job);

}  // namespace quorvel
