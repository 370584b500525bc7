#pragma once
// The console conversion driver: checks, the debug dump, one queued file, the run, the summary.

#include "engine/conversion_job.h"

#include <QString>

namespace quorvel {

int RunConsoleConversion(bool quiet);
bool AddInputFile(ConversionJob& job, const QString& path);
QString RelativeSubfolder(const QString& path, const QString& baseFolder);
// One line on standard error per file of the job that did not convert:
// "<program>: <file>: <reason>". Returns how many there were.
int ReportFailedFiles(const ConversionJob& job);

}  // namespace quorvel
