#pragma once
// Output file names: the template macros, the output path and the temporary path.

#include "engine/conversion_job.h"
#include "settings/app_settings.h"

#include <QString>

namespace quorvel {

// Value of one name macro (given in lower case, e.g. "%filename[u]%") for the current file.
QString NameMacroValue(const ConversionJob& job, const QString& macro);
// The macros in the order they are replaced.
const QStringList& NameMacros();

QString ApplyNameMask(const AppSettings& s, const ConversionJob& job);
QString BuildOutputPath(const AppSettings& s, const ConversionJob& job);
QString MakeUniqueName(const QString& prefix, const QString& suffix);
QString BuildTempPath(const AppSettings& s, const ConversionJob& job);

}  // namespace quorvel
