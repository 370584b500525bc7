#pragma once
// Output file names: the template macros, the output path and the temporary path.

#include "engine/host/conversion_job.h"
#include "settings/app_settings.h"

#include <QString>

namespace quorvel {

// Value of one name macro (given in lower case, e.g. "%filename[u]%") for the file of
// the task, with the depth and size its result holds so far.
QString NameMacroValue(const ConversionTask& task, const ConversionResult& result, const QString& macro);
// The macros in the order they are replaced.
const QStringList& NameMacros();

QString ApplyNameMask(const AppSettings& s, const ConversionTask& task, const ConversionResult& result);
QString BuildOutputPath(const AppSettings& s, const ConversionTask& task, const ConversionResult& result);
// The output name as it is known before the file converts: no size, the run's depth.
QString BuildOutputPath(const AppSettings& s, const ConversionTask& task);
QString MakeUniqueName(const QString& prefix, const QString& suffix);
QString BuildTempPath(const AppSettings& s, const ConversionTask& task);

}  // namespace quorvel
