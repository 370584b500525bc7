#pragma once
// Product identity: one place for every constant of the build that names the product.

#include <QString>

namespace quorvel {

inline constexpr const char* ProductName = "Tavrolin PNG to DDS";
inline constexpr const char* ProductShortName = "quorvel";
inline constexpr const char* VendorFolderName = "Tavrolin";
inline constexpr int VersionCode = 250;
// The banner prints it with "(c)" in place of the sign.
inline constexpr const char16_t* NoticeLine = u"\u00A9 2008-2026 Tavrolin Software";
inline constexpr const char* WebAddress = "https://www.tavrolin.example/";
inline constexpr const char* SupportAddress = "support@tavrolin.example";

QString FormatVersionText(int code);
QString BuildTitleText();

}  // namespace quorvel
