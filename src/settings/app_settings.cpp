#include "settings/app_settings.h"

#include "core/identity.h"
#include "settings/format_lists.h"

#include "platform/clock_random.h"

namespace quorvel {

namespace {

const SettingRow kSettings[] = {
    {"General", "CFG", SettingType::Integer, &AppSettings::cfg, "0", SettingDefault::LayoutVersion},
    {"General", "Language", SettingType::String, &AppSettings::language, "en"},
    {"General", "Update Range", SettingType::Integer, &AppSettings::updateRange, "2"},
    {"General", "Update Date", SettingType::Date, &AppSettings::updateDate, "0", SettingDefault::Now},
    {"General", "Save Window Position", SettingType::Flag, &AppSettings::saveWindowPosition, "1"},
    {"Window", "IsMaximized", SettingType::Flag, &AppSettings::isMaximized, "0"},
    {"Window", "Width", SettingType::Integer, &AppSettings::width, "510"},
    {"Window", "Height", SettingType::Integer, &AppSettings::height, "260"},
    {"Window", "X", SettingType::Integer, &AppSettings::x, "100", SettingDefault::CentreX},
    {"Window", "Y", SettingType::Integer, &AppSettings::y, "100", SettingDefault::CentreY},
    {"Window", "Hide Passwords", SettingType::Flag, &AppSettings::hidePasswords, "0", SettingDefault::Literal, false},
    {"Window", "Show Single Password", SettingType::Flag, &AppSettings::showSinglePassword, "1", SettingDefault::Literal, false},
    {"Window", "Show Password List", SettingType::Flag, &AppSettings::showPasswordList, "1", SettingDefault::Literal, false},
    {"Window", "Show Character Set", SettingType::Flag, &AppSettings::showCharacterSet, "1", SettingDefault::Literal, false},
    {"Window", "Show Advanced Options", SettingType::Flag, &AppSettings::showAdvancedOptions, "1", SettingDefault::Literal, false},
    {"Interface", "UI Theme", SettingType::String, &AppSettings::uiTheme, "handdrawn"},
    {"Interface", "UI Size", SettingType::Integer, &AppSettings::uiSize, "2"},
    {"Input", "Format", SettingType::String, &AppSettings::inputFormat, "", SettingDefault::FirstInputFormat},
    {"Input", "DDS Load As", SettingType::Integer, &AppSettings::ddsLoadAs, "0", SettingDefault::Literal, true, "dds"},
    {"Input", "GIF Frame Loading", SettingType::Integer, &AppSettings::gifFrameLoading, "0", SettingDefault::Literal, true, "gif"},
    {"Input", "ICO Frame Loading", SettingType::Integer, &AppSettings::icoFrameLoading, "0", SettingDefault::Literal, true, "ico"},
    {"Input", "TIFF Frame Loading", SettingType::Integer, &AppSettings::tiffFrameLoading, "0", SettingDefault::Literal, true, "tiff"},
    {"Input", "RAW Load As", SettingType::Integer, &AppSettings::rawLoadAs, "0", SettingDefault::Literal, true, "raw"},
    {"Input", "RAW Header Size", SettingType::Integer, &AppSettings::rawHeaderSize, "0", SettingDefault::Literal, true, "raw"},
    {"Input", "RAW Image Width", SettingType::Integer, &AppSettings::rawImageWidth, "0", SettingDefault::Literal, true, "raw"},
    {"Input", "RAW Image Height", SettingType::Integer, &AppSettings::rawImageHeight, "0", SettingDefault::Literal, true, "raw"},
    {"Input", "RAW Tone Mapping", SettingType::Integer, &AppSettings::rawToneMapping, "2", SettingDefault::Literal, true, "raw"},
    {"Output", "Format", SettingType::String, &AppSettings::outputFormat, "", SettingDefault::FirstOutputFormat},
    {"Output", "BMP BPP", SettingType::Integer, &AppSettings::bmpBpp, "0", SettingDefault::Literal, true, nullptr, "bmp"},
    {"Output", "BMP Compression", SettingType::Integer, &AppSettings::bmpCompression, "0", SettingDefault::Literal, true, nullptr, "bmp"},
    {"Output", "BMP Color Table", SettingType::Integer, &AppSettings::bmpColorTable, "0", SettingDefault::Literal, true, nullptr, "bmp"},
    {"Output", "DDS BPP", SettingType::Integer, &AppSettings::ddsBpp, "0", SettingDefault::Literal, true, nullptr, "dds"},
    {.group = "Output", .key = "DDS Format", .type = SettingType::Byte, .field = &AppSettings::ddsFormat,
     .defaultText = "0", .outputFormat = "dds"},
    {.group = "Output", .key = "DDS Quality", .type = SettingType::Byte, .field = &AppSettings::ddsQuality,
     .defaultText = "1", .outputFormat = "dds"},
    {.group = "Output", .key = "DDS Color Space", .type = SettingType::Byte, .field = &AppSettings::ddsColorSpace,
     .defaultText = "0", .outputFormat = "dds"},
    {.group = "Output", .key = "DDS Header", .type = SettingType::Byte, .field = &AppSettings::ddsHeader,
     .defaultText = "0", .outputFormat = "dds"},
    {.group = "Output", .key = "Mipmap Filter", .type = SettingType::Byte, .field = &AppSettings::mipmapFilter,
     .defaultText = "0", .outputFormat = "dds"},
    {.group = "Output", .key = "Mipmap Alpha", .type = SettingType::Flag, .field = &AppSettings::mipmapAlpha,
     .defaultText = "0", .outputFormat = "dds"},
    {.group = "Output", .key = "Alpha Coverage", .type = SettingType::Integer, .field = &AppSettings::alphaCoverage,
     .defaultText = "0", .outputFormat = "dds"},
    {.group = "Output", .key = "Normal Map", .type = SettingType::Flag, .field = &AppSettings::normalMap,
     .defaultText = "0", .outputFormat = "dds"},
    {.group = "Output", .key = "Mipmap Levels", .type = SettingType::Integer, .field = &AppSettings::mipmapLevels,
     .defaultText = "0", .outputFormat = "dds"},
    {.group = "Output", .key = "Mipmap Min Size", .type = SettingType::Integer, .field = &AppSettings::mipmapMinSize,
     .defaultText = "0", .outputFormat = "dds"},
    {"Output", "EXR BPP", SettingType::Integer, &AppSettings::exrBpp, "0", SettingDefault::Literal, true, nullptr, "exr"},
    {"Output", "EXR Compression", SettingType::Integer, &AppSettings::exrCompression, "0", SettingDefault::Literal, true, nullptr, "exr"},
    {"Output", "GIF BPP", SettingType::Integer, &AppSettings::gifBpp, "0", SettingDefault::Literal, true, nullptr, "gif"},
    {"Output", "HDR BPP", SettingType::Integer, &AppSettings::hdrBpp, "0", SettingDefault::Literal, true, nullptr, "hdr"},
    {"Output", "ICO BPP", SettingType::Integer, &AppSettings::icoBpp, "0", SettingDefault::Literal, true, nullptr, "ico"},
    {"Output", "J2K BPP", SettingType::Integer, &AppSettings::j2kBpp, "0", SettingDefault::Literal, true, nullptr, "j2k"},
    {"Output", "JNG BPP", SettingType::Integer, &AppSettings::jngBpp, "0", SettingDefault::Literal, true, nullptr, "jng"},
    {"Output", "JP2 BPP", SettingType::Integer, &AppSettings::jp2Bpp, "0", SettingDefault::Literal, true, nullptr, "jp2"},
    {"Output", "JPG BPP", SettingType::Integer, &AppSettings::jpgBpp, "0", SettingDefault::Literal, true, nullptr, "jpg"},
    {"Output", "JPG Quality", SettingType::Integer, &AppSettings::jpgQuality, "95", SettingDefault::Literal, true, nullptr, "jpg"},
    {"Output", "JPG Chroma", SettingType::Integer, &AppSettings::jpgChroma, "0", SettingDefault::Literal, true, nullptr, "jpg"},
    {"Output", "JPG Save As", SettingType::Integer, &AppSettings::jpgSaveAs, "0", SettingDefault::Literal, true, nullptr, "jpg"},
    {"Output", "JXR BPP", SettingType::Integer, &AppSettings::jxrBpp, "0", SettingDefault::Literal, true, nullptr, "jxr"},
    {"Output", "PBM BPP", SettingType::Integer, &AppSettings::pbmBpp, "0", SettingDefault::Literal, true, nullptr, "pbm"},
    {"Output", "PCX BPP", SettingType::Integer, &AppSettings::pcxBpp, "0", SettingDefault::Literal, true, nullptr, "pcx"},
    {"Output", "PFM BPP", SettingType::Integer, &AppSettings::pfmBpp, "0", SettingDefault::Literal, true, nullptr, "pfm"},
    {"Output", "PGM BPP", SettingType::Integer, &AppSettings::pgmBpp, "0", SettingDefault::Literal, true, nullptr, "pgm"},
    {"Output", "PNG BPP", SettingType::Integer, &AppSettings::pngBpp, "0", SettingDefault::Literal, true, nullptr, "png"},
    {"Output", "PNG Compression", SettingType::Integer, &AppSettings::pngCompression, "0", SettingDefault::Literal, true, nullptr, "png"},
    {"Output", "PNG Interlaced", SettingType::Flag, &AppSettings::pngInterlaced, "0", SettingDefault::Literal, true, nullptr, "png"},
    {"Output", "PPM BPP", SettingType::Integer, &AppSettings::ppmBpp, "0", SettingDefault::Literal, true, nullptr, "ppm"},
    {"Output", "PSD BPP", SettingType::Integer, &AppSettings::psdBpp, "0", SettingDefault::Literal, true, nullptr, "psd"},
    {"Output", "TGA BPP", SettingType::Integer, &AppSettings::tgaBpp, "0", SettingDefault::Literal, true, nullptr, "tga"},
    {"Output", "TGA Compression", SettingType::Integer, &AppSettings::tgaCompression, "0", SettingDefault::Literal, true, nullptr, "tga"},
    {"Output", "TIFF BPP", SettingType::Integer, &AppSettings::tiffBpp, "0", SettingDefault::Literal, true, nullptr, "tiff"},
    {"Output", "TIFF Compression", SettingType::Integer, &AppSettings::tiffCompression, "0", SettingDefault::Literal, true, nullptr, "tiff"},
    {"Output", "TIFF Color Model", SettingType::Integer, &AppSettings::tiffColorModel, "0", SettingDefault::Literal, true, nullptr, "tiff"},
    {"Output", "WBMP BPP", SettingType::Integer, &AppSettings::wbmpBpp, "0", SettingDefault::Literal, true, nullptr, "wbmp"},
    {"Output", "WEBP BPP", SettingType::Integer, &AppSettings::webpBpp, "0", SettingDefault::Literal, true, nullptr, "webp"},
    {"Output", "XPM BPP", SettingType::Integer, &AppSettings::xpmBpp, "0", SettingDefault::Literal, true, nullptr, "xpm"},
    {"Transform", "Do Image Rotation", SettingType::Flag, &AppSettings::doImageRotation, "0"},
    {"Transform", "Image Rotation Type", SettingType::Byte, &AppSettings::imageRotationType, "0"},
    {"Transform", "Image Rotation", SettingType::Integer, &AppSettings::imageRotation, "0"},
    {"Transform", "Image Rotation Back Color", SettingType::Colour, &AppSettings::imageRotationBackColor, "000000"},
    {"Transform", "Do Image Resize", SettingType::Flag, &AppSettings::doImageResize, "0"},
    {"Transform", "Image Width", SettingType::Integer, &AppSettings::imageWidth, "0"},
    {"Transform", "Image Width Unit", SettingType::Byte, &AppSettings::imageWidthUnit, "0"},
    {"Transform", "Image Height", SettingType::Integer, &AppSettings::imageHeight, "0"},
    {"Transform", "Image Height Unit", SettingType::Byte, &AppSettings::imageHeightUnit, "0"},
    {"Transform", "Keep Aspect Ratio", SettingType::Flag, &AppSettings::keepAspectRatio, "1", SettingDefault::AspectByMode},
    {"Transform", "Image Resize Type", SettingType::Byte, &AppSettings::imageResizeType, "0"},
    {"Transform", "Image Resize Algorithm", SettingType::Byte, &AppSettings::imageResizeAlgorithm, "3"},
    {"Transform", "Do Image Flip Horizontal", SettingType::Flag, &AppSettings::doImageFlipHorizontal, "0"},
    {"Transform", "Do Image Flip Vertical", SettingType::Flag, &AppSettings::doImageFlipVertical, "0"},
    {"Adjustment", "Do Image Color Correction", SettingType::Flag, &AppSettings::doImageColorCorrection, "0"},
    {"Adjustment", "Image Brightness", SettingType::Integer, &AppSettings::imageBrightness, "0"},
    {"Adjustment", "Image Contrast", SettingType::Integer, &AppSettings::imageContrast, "0"},
    {"Adjustment", "Image Gamma", SettingType::Float, &AppSettings::imageGamma, "1.0"},
    {"Adjustment", "Image Invert", SettingType::Flag, &AppSettings::imageInvert, "0"},
    {"Adjustment", "Do Image Greyscale", SettingType::Flag, &AppSettings::doImageGreyscale, "0"},
    {"Adjustment", "Do Image Threshold", SettingType::Flag, &AppSettings::doImageThreshold, "0"},
    {"Adjustment", "Image Threshold", SettingType::Integer, &AppSettings::imageThreshold, "0"},
    {"Frame", "Do Frame", SettingType::Byte, &AppSettings::doFrame, "0"},
    {"Frame", "Solid Left", SettingType::Integer, &AppSettings::solidLeft, "0"},
    {"Frame", "Solid Right", SettingType::Integer, &AppSettings::solidRight, "0"},
    {"Frame", "Solid Top", SettingType::Integer, &AppSettings::solidTop, "0"},
    {"Frame", "Solid Bottom", SettingType::Integer, &AppSettings::solidBottom, "0"},
    {"Frame", "Solid Left Color", SettingType::Colour, &AppSettings::solidLeftColor, "000000"},
    {"Frame", "Solid Right Color", SettingType::Colour, &AppSettings::solidRightColor, "000000"},
    {"Frame", "Solid Top Color", SettingType::Colour, &AppSettings::solidTopColor, "000000"},
    {"Frame", "Solid Bottom Color", SettingType::Colour, &AppSettings::solidBottomColor, "000000"},
    {"Frame", "Solid Opacity", SettingType::Integer, &AppSettings::solidOpacity, "255"},
    {"Watermark", "Do Watermark", SettingType::Byte, &AppSettings::doWatermark, "0"},
    {"Watermark", "Text", SettingType::String, &AppSettings::text, "", SettingDefault::NoticeLine},
    {"Watermark", "Fonts", SettingType::String, &AppSettings::fonts, "Arial,Tahoma,Verdana"},
    {"Watermark", "Font", SettingType::String, &AppSettings::font, "Arial"},
    {"Watermark", "Font Size", SettingType::Integer, &AppSettings::fontSize, "14"},
    {"Watermark", "Font Leading", SettingType::Integer, &AppSettings::fontLeading, "0"},
    {"Watermark", "Font Colors", SettingType::ColourList, &AppSettings::fontColors, "000000,FFFFFF,FF0000,FF8000,FFFF00,008000,00FFFF,0000FF,8000FF"},
    {"Watermark", "Font Color", SettingType::Colour, &AppSettings::fontColor, "FFFFFF"},
    {"Watermark", "Font Style", SettingType::Byte, &AppSettings::fontStyle, "0"},
    {"Watermark", "Font Effect", SettingType::Byte, &AppSettings::fontEffect, "0"},
    {"Watermark", "Text Antialiasing", SettingType::Flag, &AppSettings::textAntialiasing, "0"},
    {"Watermark", "Text Alignment", SettingType::Byte, &AppSettings::textAlignment, "0"},
    {"Watermark", "Text Padding", SettingType::Integer, &AppSettings::textPadding, "0"},
    {"Watermark", "Text Opacity", SettingType::Integer, &AppSettings::textOpacity, "255"},
    {"Watermark", "Back Colors", SettingType::ColourList, &AppSettings::backColors, "000000,FFFFFF,FF0000,FF8000,FFFF00,008000,00FFFF,0000FF,8000FF"},
    {"Watermark", "Back Color", SettingType::Colour, &AppSettings::backColor, "000000"},
    {"Watermark", "Back Opacity", SettingType::Integer, &AppSettings::backOpacity, "1"},
    {"Watermark", "Text Boundary", SettingType::Byte, &AppSettings::textBoundary, "0"},
    {"Watermark", "Text Position", SettingType::Byte, &AppSettings::textPosition, "8"},
    {"Watermark", "Text X Offset", SettingType::Integer, &AppSettings::textXOffset, "10"},
    {"Watermark", "Text Y Offset", SettingType::Integer, &AppSettings::textYOffset, "10"},
    {"Watermark", "Text Rotation", SettingType::Integer, &AppSettings::textRotation, "0"},
    {"Watermark", "Text Size", SettingType::Byte, &AppSettings::textSize, "0"},
    {"Watermark", "Text Scale", SettingType::Integer, &AppSettings::textScale, "10"},
    {"Watermark", "Image", SettingType::String, &AppSettings::image, ""},
    {"Watermark", "Image Greyscale", SettingType::Flag, &AppSettings::imageGreyscale, "0"},
    {"Watermark", "Image Opacity", SettingType::Integer, &AppSettings::imageOpacity, "255"},
    {"Watermark", "Image Boundary", SettingType::Byte, &AppSettings::imageBoundary, "0"},
    {"Watermark", "Image Position", SettingType::Byte, &AppSettings::imagePosition, "8"},
    {"Watermark", "Image X Offset", SettingType::Integer, &AppSettings::imageXOffset, "10"},
    {"Watermark", "Image Y Offset", SettingType::Integer, &AppSettings::imageYOffset, "10"},
    {"Watermark", "Image Rotation", SettingType::Integer, &AppSettings::wmImageRotation, "0"},
    {"Watermark", "Image Size", SettingType::Byte, &AppSettings::imageSize, "0"},
    {"Watermark", "Image Scale", SettingType::Integer, &AppSettings::imageScale, "10"},
    {"Advanced", "Filename Mask", SettingType::String, &AppSettings::filenameMask, "%filename%.%ext%"},
    {"Advanced", "File Timestamp", SettingType::Byte, &AppSettings::fileTimestamp, "0"},
    {"Advanced", "Custom Timestamp", SettingType::Date, &AppSettings::customTimestamp, "0", SettingDefault::Now},
    {"Advanced", "Out Folders History", SettingType::Flag, &AppSettings::outFoldersHistory, "1"},
    {"Advanced", "Out Folders Number", SettingType::Byte, &AppSettings::outFoldersNumber, "5"},
    {"Advanced", "Keep Subfolders", SettingType::Flag, &AppSettings::keepSubfolders, "1"},
    {"File", "TxtFields", SettingType::String, &AppSettings::txtFields, "username,password,firstname,lastname,title,sex,notes", SettingDefault::Literal, false},
    {"File", "CsvDelimiter", SettingType::String, &AppSettings::csvDelimiter, ",", SettingDefault::Literal, false},
    {"File", "Recent Out Folders", SettingType::String, &AppSettings::recentOutFolders, ""},
    {"File", "Recent Files", SettingType::String, &AppSettings::recentFiles, ""},
    {"Privacy", "Clean Recent Files", SettingType::Flag, &AppSettings::cleanRecentFiles, "0"},
};

int32_t NowSeconds()
{
    return static_cast<int32_t>(LocalSecondsSinceEpoch());
}

}  // namespace

std::span<const SettingRow> SettingsTable()
{
    return kSettings;
}

const SettingRow* FindSetting(const QString& group, const QString& key)
{
    for (const SettingRow& row : kSettings) {
        if (!group.isEmpty() && group.compare(QLatin1String(row.group), Qt::CaseInsensitive) != 0)
            continue;
        if (key.compare(QLatin1String(row.key), Qt::CaseInsensitive) == 0) return &row;
    }
    return nullptr;
}

bool IsTextSetting(const SettingRow& row)
{
    return std::holds_alternative<QString AppSettings::*>(row.field);
}

int64_t SettingNumber(const AppSettings& s, const SettingRow& row)
{
    if (auto p = std::get_if<int8_t AppSettings::*>(&row.field)) return s.*(*p);
    if (auto p = std::get_if<int32_t AppSettings::*>(&row.field)) return s.*(*p);
    if (auto p = std::get_if<float AppSettings::*>(&row.field)) return static_cast<int64_t>(s.*(*p));
    return 0;
}

void SetSettingNumber(AppSettings& s, const SettingRow& row, int64_t value)
{
    // Narrower fields keep their low bits, as a plain store into them does.
    if (auto p = std::get_if<int8_t AppSettings::*>(&row.field))
        s.*(*p) = static_cast<int8_t>(static_cast<uint8_t>(value & 0xFF));
    else if (auto p = std::get_if<int32_t AppSettings::*>(&row.field))
        s.*(*p) = static_cast<int32_t>(static_cast<uint32_t>(value & 0xFFFFFFFFu));
    else if (auto p = std::get_if<float AppSettings::*>(&row.field))
        s.*(*p) = static_cast<float>(value);
}

float SettingFloat(const AppSettings& s, const SettingRow& row)
{
    if (auto p = std::get_if<float AppSettings::*>(&row.field)) return s.*(*p);
    return static_cast<float>(SettingNumber(s, row));
}

void SetSettingFloat(AppSettings& s, const SettingRow& row, float value)
{
    if (auto p = std::get_if<float AppSettings::*>(&row.field)) s.*(*p) = value;
    else SetSettingNumber(s, row, static_cast<int64_t>(value));
}

QString SettingText(const AppSettings& s, const SettingRow& row)
{
    if (auto p = std::get_if<QString AppSettings::*>(&row.field)) return s.*(*p);
    if (std::holds_alternative<float AppSettings::*>(row.field))
        return QString::number(static_cast<double>(SettingFloat(s, row)), 'f', 6);
    return QString::number(SettingNumber(s, row));
}

void SetSettingText(AppSettings& s, const SettingRow& row, const QString& value)
{
    if (auto p = std::get_if<QString AppSettings::*>(&row.field)) s.*(*p) = value;
}

void ApplyAbsentDefault(AppSettings& s, const SettingRow& row)
{
    switch (row.defaultKind) {
    case SettingDefault::Now:
        SetSettingNumber(s, row, NowSeconds());
        return;
    case SettingDefault::NoticeLine:
        SetSettingText(s, row, QString::fromUtf16(NoticeLine));
        return;
    case SettingDefault::FirstInputFormat:
        SetSettingText(s, row, SupportedInputFormats().value(0));
        return;
    case SettingDefault::FirstOutputFormat:
        SetSettingText(s, row, SupportedOutputFormats().value(0));
        return;
    default:
        break;
    }
    const QString text = QString::fromLatin1(row.defaultText);
    if (IsTextSetting(row)) SetSettingText(s, row, text);
    else if (row.type == SettingType::Float) SetSettingFloat(s, row, text.toFloat());
    else SetSettingNumber(s, row, text.toLongLong());
}

void ResetSettings(AppSettings& s, bool consoleMode, DesktopSize desktop)
{
    for (const SettingRow& row : kSettings) ApplyAbsentDefault(s, row);
    s.cfg = CurrentLayoutVersion;
    s.keepAspectRatio = consoleMode ? 0 : 1;
    s.x = s.width < desktop.width ? (desktop.width - s.width) / 2 : 100;
    s.y = s.height < desktop.height ? (desktop.height - s.height) / 2 : 100;
    s.recentOutFolders.clear();
    s.recentFiles.clear();
}

uint32_t HexToColour(const QString& text)
{
    if (text.size() != 6) return 0;
    auto hexDigit = [](QChar c) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') return u - u'0';
        if (u >= u'a' && u <= u'f') return u - u'a' + 10;
        if (u >= u'A' && u <= u'F') return u - u'A' + 10;
        return -1;
    };
    // A pair reads as a number that stops at the first non-digit.
    auto pair = [&](int at) {
        uint32_t v = 0;
        for (int i = at; i < at + 2; ++i) {
            const int d = hexDigit(text[i]);
            if (d < 0) break;
            v = v * 16 + static_cast<uint32_t>(d);
        }
        return v;
    };
    return pair(0) | (pair(2) << 8) | (pair(4) << 16);
}

QString ColourToHex(uint32_t colour)
{
    return QStringLiteral("%1%2%3")
        .arg(colour & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((colour >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((colour >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

AppSettings& Settings()
{
    static AppSettings settings;
    return settings;
}

}  // namespace quorvel
