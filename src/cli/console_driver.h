#pragma once
// The console conversion driver: checks, the debug dump, one queued file, the run, the summary.

#include "engine/conversion_job.h"

#include <QString>

namespace quorvel {

int RunConsoleConversion(bool quiet);
bool AddInputFile(ConversionJob& job, const QString& path);
QString RelativeSubfolder(const QString& path, const QString& baseFolder);

}  // namespace quorvel
