#pragma once
// Pages of the vendor's site the small dialogs open; no widgets here.

#include <QString>

namespace quorvel {

// Lower case, the first 12 characters, then only ASCII letters and digits.
QString CleanExtensionText(const QString& text);
// "/find/<from>-<to>/" on the vendor's site.
QString ConverterSearchUrl(const QString& from, const QString& to);
QString UninstallPageUrl();
QString SupportMailUrl();

}  // namespace quorvel
