/*
 * Describes the program's settings as one table in which a row ties a group and key to a member of
 * AppSettings, and reads, writes and resets the members through those rows. A caller finds a row
 * by name or walks the table, then hands it with a record to the accessors, which pick the
 * conversion from the kind of member pointer the row holds. Defaults come from the row's text or
 * are worked out when they are applied, and a full reset adds the values that depend on the
 * desktop and the mode. Colour text and its packed number are converted here too, and one record
 * is shared by the whole process.
 */
#include "settings/app_settings.h"

#include "core/identity.h"
#include "settings/format_lists.h"

#include "platform/clock_random.h"

namespace quorvel {

namespace {

// Row order counts for look-ups without a group, where the first matching key wins: "Format"
// stands under Input and Output, "Image Rotation" under Transform and Watermark. A new row
// therefore goes after an older one with the same key, unless such look-ups are meant to change.
// The default text is parsed according to the member and the type, and for Now, NoticeLine and the
// two first-format kinds it is not read at all.
constexpr SettingRow kSettings[] = {
    {.group = "General", .key = "CFG", .type = SettingType::Integer, .field = &AppSettings::cfg, .defaultText = "0", .defaultKind = SettingDefault::LayoutVersion},
    {.group = "General", .key = "Language", .type = SettingType::String, .field = &AppSettings::language, .defaultText = "en"},
    {.group = "General", .key = "Update Range", .type = SettingType::Integer, .field = &AppSettings::updateRange, .defaultText = "2"},
    {.group = "General", .key = "Update Date", .type = SettingType::Date, .field = &AppSettings::updateDate, .defaultText = "0", .defaultKind = SettingDefault::Now},
    {.group = "General", .key = "Save Window Position", .type = SettingType::Flag, .field = &AppSettings::saveWindowPosition, .defaultText = "1"},
    {.group = "Window", .key = "IsMaximized", .type = SettingType::Flag, .field = &AppSettings::isMaximized, .defaultText = "0"},
    {.group = "Window", .key = "Width", .type = SettingType::Integer, .field = &AppSettings::width, .defaultText = "510"},
    {.group = "Window", .key = "Height", .type = SettingType::Integer, .field = &AppSettings::height, .defaultText = "260"},
    {.group = "Window", .key = "X", .type = SettingType::Integer, .field = &AppSettings::x, .defaultText = "100", .defaultKind = SettingDefault::CentreX},
    {.group = "Window", .key = "Y", .type = SettingType::Integer, .field = &AppSettings::y, .defaultText = "100", .defaultKind = SettingDefault::CentreY},
    {.group = "Window", .key = "Hide Passwords", .type = SettingType::Flag, .field = &AppSettings::hidePasswords, .defaultText = "0", .written = false},
    {.group = "Window", .key = "Show Single Password", .type = SettingType::Flag, .field = &AppSettings::showSinglePassword, .defaultText = "1", .written = false},
    {.group = "Window", .key = "Show Password List", .type = SettingType::Flag, .field = &AppSettings::showPasswordList, .defaultText = "1", .written = false},
    {.group = "Window", .key = "Show Character Set", .type = SettingType::Flag, .field = &AppSettings::showCharacterSet, .defaultText = "1", .written = false},
    {.group = "Window", .key = "Show Advanced Options", .type = SettingType::Flag, .field = &AppSettings::showAdvancedOptions, .defaultText = "1", .written = false},
    {.group = "Interface", .key = "UI Theme", .type = SettingType::String, .field = &AppSettings::uiTheme, .defaultText = "handdrawn"},
    {.group = "Interface", .key = "UI Size", .type = SettingType::Integer, .field = &AppSettings::uiSize, .defaultText = "2"},
    {.group = "Input", .key = "Format", .type = SettingType::String, .field = &AppSettings::inputFormat, .defaultKind = SettingDefault::FirstInputFormat},
    {.group = "Input", .key = "DDS Load As", .type = SettingType::Integer, .field = &AppSettings::ddsLoadAs, .defaultText = "0", .inputFormat = "dds"},
    {.group = "Input", .key = "GIF Frame Loading", .type = SettingType::Integer, .field = &AppSettings::gifFrameLoading, .defaultText = "0", .inputFormat = "gif"},
    {.group = "Input", .key = "ICO Frame Loading", .type = SettingType::Integer, .field = &AppSettings::icoFrameLoading, .defaultText = "0", .inputFormat = "ico"},
    {.group = "Input", .key = "TIFF Frame Loading", .type = SettingType::Integer, .field = &AppSettings::tiffFrameLoading, .defaultText = "0", .inputFormat = "tiff"},
    {.group = "Input", .key = "RAW Load As", .type = SettingType::Integer, .field = &AppSettings::rawLoadAs, .defaultText = "0", .inputFormat = "raw"},
    {.group = "Input", .key = "RAW Header Size", .type = SettingType::Integer, .field = &AppSettings::rawHeaderSize, .defaultText = "0", .inputFormat = "raw"},
    {.group = "Input", .key = "RAW Image Width", .type = SettingType::Integer, .field = &AppSettings::rawImageWidth, .defaultText = "0", .inputFormat = "raw"},
    {.group = "Input", .key = "RAW Image Height", .type = SettingType::Integer, .field = &AppSettings::rawImageHeight, .defaultText = "0", .inputFormat = "raw"},
    {.group = "Input", .key = "RAW Tone Mapping", .type = SettingType::Integer, .field = &AppSettings::rawToneMapping, .defaultText = "2", .inputFormat = "raw"},
    {.group = "Output", .key = "Format", .type = SettingType::String, .field = &AppSettings::outputFormat, .defaultKind = SettingDefault::FirstOutputFormat},
    {.group = "Output", .key = "BMP BPP", .type = SettingType::Integer, .field = &AppSettings::bmpBpp, .defaultText = "0", .outputFormat = "bmp"},
    {.group = "Output", .key = "BMP Compression", .type = SettingType::Integer, .field = &AppSettings::bmpCompression, .defaultText = "0", .outputFormat = "bmp"},
    {.group = "Output", .key = "BMP Color Table", .type = SettingType::Integer, .field = &AppSettings::bmpColorTable, .defaultText = "0", .outputFormat = "bmp"},
    {.group = "Output", .key = "DDS BPP", .type = SettingType::Integer, .field = &AppSettings::ddsBpp, .defaultText = "0", .outputFormat = "dds"},
    {.group = "Output", .key = "DDS Format", .type = SettingType::Byte, .field = &AppSettings::ddsFormat, .defaultText = "0", .outputFormat = "dds"},
    {.group = "Output", .key = "DDS Quality", .type = SettingType::Byte, .field = &AppSettings::ddsQuality, .defaultText = "1", .outputFormat = "dds"},
    {.group = "Output", .key = "DDS Color Space", .type = SettingType::Byte, .field = &AppSettings::ddsColorSpace, .defaultText = "0", .outputFormat = "dds"},
    {.group = "Output", .key = "DDS Header", .type = SettingType::Byte, .field = &AppSettings::ddsHeader, .defaultText = "0", .outputFormat = "dds"},
    {.group = "Output", .key = "Mipmap Filter", .type = SettingType::Byte, .field = &AppSettings::mipmapFilter, .defaultText = "0", .outputFormat = "dds"},
    {.group = "Output", .key = "Mipmap Alpha", .type = SettingType::Flag, .field = &AppSettings::mipmapAlpha, .defaultText = "0", .outputFormat = "dds"},
    {.group = "Output", .key = "Alpha Coverage", .type = SettingType::Integer, .field = &AppSettings::alphaCoverage, .defaultText = "0", .outputFormat = "dds"},
    {.group = "Output", .key = "Normal Map", .type = SettingType::Flag, .field = &AppSettings::normalMap, .defaultText = "0", .outputFormat = "dds"},
    {.group = "Output", .key = "Mipmap Levels", .type = SettingType::Integer, .field = &AppSettings::mipmapLevels, .defaultText = "0", .outputFormat = "dds"},
    {.group = "Output", .key = "Mipmap Min Size", .type = SettingType::Integer, .field = &AppSettings::mipmapMinSize, .defaultText = "0", .outputFormat = "dds"},
    {.group = "Output", .key = "EXR BPP", .type = SettingType::Integer, .field = &AppSettings::exrBpp, .defaultText = "0", .outputFormat = "exr"},
    {.group = "Output", .key = "EXR Compression", .type = SettingType::Integer, .field = &AppSettings::exrCompression, .defaultText = "0", .outputFormat = "exr"},
    {.group = "Output", .key = "GIF BPP", .type = SettingType::Integer, .field = &AppSettings::gifBpp, .defaultText = "0", .outputFormat = "gif"},
    {.group = "Output", .key = "HDR BPP", .type = SettingType::Integer, .field = &AppSettings::hdrBpp, .defaultText = "0", .outputFormat = "hdr"},
    {.group = "Output", .key = "ICO BPP", .type = SettingType::Integer, .field = &AppSettings::icoBpp, .defaultText = "0", .outputFormat = "ico"},
    {.group = "Output", .key = "J2K BPP", .type = SettingType::Integer, .field = &AppSettings::j2kBpp, .defaultText = "0", .outputFormat = "j2k"},
    {.group = "Output", .key = "JNG BPP", .type = SettingType::Integer, .field = &AppSettings::jngBpp, .defaultText = "0", .outputFormat = "jng"},
    {.group = "Output", .key = "JP2 BPP", .type = SettingType::Integer, .field = &AppSettings::jp2Bpp, .defaultText = "0", .outputFormat = "jp2"},
    {.group = "Output", .key = "JPG BPP", .type = SettingType::Integer, .field = &AppSettings::jpgBpp, .defaultText = "0", .outputFormat = "jpg"},
    {.group = "Output", .key = "JPG Quality", .type = SettingType::Integer, .field = &AppSettings::jpgQuality, .defaultText = "95", .outputFormat = "jpg"},
    {.group = "Output", .key = "JPG Chroma", .type = SettingType::Integer, .field = &AppSettings::jpgChroma, .defaultText = "0", .outputFormat = "jpg"},
    {.group = "Output", .key = "JPG Save As", .type = SettingType::Integer, .field = &AppSettings::jpgSaveAs, .defaultText = "0", .outputFormat = "jpg"},
    {.group = "Output", .key = "JXR BPP", .type = SettingType::Integer, .field = &AppSettings::jxrBpp, .defaultText = "0", .outputFormat = "jxr"},
    {.group = "Output", .key = "PBM BPP", .type = SettingType::Integer, .field = &AppSettings::pbmBpp, .defaultText = "0", .outputFormat = "pbm"},
    {.group = "Output", .key = "PCX BPP", .type = SettingType::Integer, .field = &AppSettings::pcxBpp, .defaultText = "0", .outputFormat = "pcx"},
    {.group = "Output", .key = "PFM BPP", .type = SettingType::Integer, .field = &AppSettings::pfmBpp, .defaultText = "0", .outputFormat = "pfm"},
    {.group = "Output", .key = "PGM BPP", .type = SettingType::Integer, .field = &AppSettings::pgmBpp, .defaultText = "0", .outputFormat = "pgm"},
    {.group = "Output", .key = "PNG BPP", .type = SettingType::Integer, .field = &AppSettings::pngBpp, .defaultText = "0", .outputFormat = "png"},
    {.group = "Output", .key = "PNG Compression", .type = SettingType::Integer, .field = &AppSettings::pngCompression, .defaultText = "0", .outputFormat = "png"},
    {.group = "Output", .key = "PNG Interlaced", .type = SettingType::Flag, .field = &AppSettings::pngInterlaced, .defaultText = "0", .outputFormat = "png"},
    {.group = "Output", .key = "PPM BPP", .type = SettingType::Integer, .field = &AppSettings::ppmBpp, .defaultText = "0", .outputFormat = "ppm"},
    {.group = "Output", .key = "PSD BPP", .type = SettingType::Integer, .field = &AppSettings::psdBpp, .defaultText = "0", .outputFormat = "psd"},
    {.group = "Output", .key = "TGA BPP", .type = SettingType::Integer, .field = &AppSettings::tgaBpp, .defaultText = "0", .outputFormat = "tga"},
    {.group = "Output", .key = "TGA Compression", .type = SettingType::Integer, .field = &AppSettings::tgaCompression, .defaultText = "0", .outputFormat = "tga"},
    {.group = "Output", .key = "TIFF BPP", .type = SettingType::Integer, .field = &AppSettings::tiffBpp, .defaultText = "0", .outputFormat = "tiff"},
    {.group = "Output", .key = "TIFF Compression", .type = SettingType::Integer, .field = &AppSettings::tiffCompression, .defaultText = "0", .outputFormat = "tiff"},
    {.group = "Output", .key = "TIFF Color Model", .type = SettingType::Integer, .field = &AppSettings::tiffColorModel, .defaultText = "0", .outputFormat = "tiff"},
    {.group = "Output", .key = "WBMP BPP", .type = SettingType::Integer, .field = &AppSettings::wbmpBpp, .defaultText = "0", .outputFormat = "wbmp"},
    {.group = "Output", .key = "WEBP BPP", .type = SettingType::Integer, .field = &AppSettings::webpBpp, .defaultText = "0", .outputFormat = "webp"},
    {.group = "Output", .key = "XPM BPP", .type = SettingType::Integer, .field = &AppSettings::xpmBpp, .defaultText = "0", .outputFormat = "xpm"},
    {.group = "Transform", .key = "Do Image Rotation", .type = SettingType::Flag, .field = &AppSettings::doImageRotation, .defaultText = "0"},
    {.group = "Transform", .key = "Image Rotation Type", .type = SettingType::Byte, .field = &AppSettings::imageRotationType, .defaultText = "0"},
    {.group = "Transform", .key = "Image Rotation", .type = SettingType::Integer, .field = &AppSettings::imageRotation, .defaultText = "0"},
    {.group = "Transform", .key = "Image Rotation Back Color", .type = SettingType::Colour, .field = &AppSettings::imageRotationBackColor, .defaultText = "000000"},
    {.group = "Transform", .key = "Do Image Resize", .type = SettingType::Flag, .field = &AppSettings::doImageResize, .defaultText = "0"},
    {.group = "Transform", .key = "Image Width", .type = SettingType::Integer, .field = &AppSettings::imageWidth, .defaultText = "0"},
    {.group = "Transform", .key = "Image Width Unit", .type = SettingType::Byte, .field = &AppSettings::imageWidthUnit, .defaultText = "0"},
    {.group = "Transform", .key = "Image Height", .type = SettingType::Integer, .field = &AppSettings::imageHeight, .defaultText = "0"},
    {.group = "Transform", .key = "Image Height Unit", .type = SettingType::Byte, .field = &AppSettings::imageHeightUnit, .defaultText = "0"},
    {.group = "Transform", .key = "Keep Aspect Ratio", .type = SettingType::Flag, .field = &AppSettings::keepAspectRatio, .defaultText = "1", .defaultKind = SettingDefault::AspectByMode},
    {.group = "Transform", .key = "Image Resize Type", .type = SettingType::Byte, .field = &AppSettings::imageResizeType, .defaultText = "0"},
    {.group = "Transform", .key = "Image Resize Algorithm", .type = SettingType::Byte, .field = &AppSettings::imageResizeAlgorithm, .defaultText = "3"},
    {.group = "Transform", .key = "Do Image Flip Horizontal", .type = SettingType::Flag, .field = &AppSettings::doImageFlipHorizontal, .defaultText = "0"},
    {.group = "Transform", .key = "Do Image Flip Vertical", .type = SettingType::Flag, .field = &AppSettings::doImageFlipVertical, .defaultText = "0"},
    {.group = "Adjustment", .key = "Do Image Color Correction", .type = SettingType::Flag, .field = &AppSettings::doImageColorCorrection, .defaultText = "0"},
    {.group = "Adjustment", .key = "Image Brightness", .type = SettingType::Integer, .field = &AppSettings::imageBrightness, .defaultText = "0"},
    {.group = "Adjustment", .key = "Image Contrast", .type = SettingType::Integer, .field = &AppSettings::imageContrast, .defaultText = "0"},
    {.group = "Adjustment", .key = "Image Gamma", .type = SettingType::Float, .field = &AppSettings::imageGamma, .defaultText = "1.0"},
    {.group = "Adjustment", .key = "Image Invert", .type = SettingType::Flag, .field = &AppSettings::imageInvert, .defaultText = "0"},
    {.group = "Adjustment", .key = "Do Image Greyscale", .type = SettingType::Flag, .field = &AppSettings::doImageGreyscale, .defaultText = "0"},
    {.group = "Adjustment", .key = "Do Image Threshold", .type = SettingType::Flag, .field = &AppSettings::doImageThreshold, .defaultText = "0"},
    {.group = "Adjustment", .key = "Image Threshold", .type = SettingType::Integer, .field = &AppSettings::imageThreshold, .defaultText = "0"},
    {.group = "Frame", .key = "Do Frame", .type = SettingType::Byte, .field = &AppSettings::doFrame, .defaultText = "0"},
    {.group = "Frame", .key = "Solid Left", .type = SettingType::Integer, .field = &AppSettings::solidLeft, .defaultText = "0"},
    {.group = "Frame", .key = "Solid Right", .type = SettingType::Integer, .field = &AppSettings::solidRight, .defaultText = "0"},
    {.group = "Frame", .key = "Solid Top", .type = SettingType::Integer, .field = &AppSettings::solidTop, .defaultText = "0"},
    {.group = "Frame", .key = "Solid Bottom", .type = SettingType::Integer, .field = &AppSettings::solidBottom, .defaultText = "0"},
    {.group = "Frame", .key = "Solid Left Color", .type = SettingType::Colour, .field = &AppSettings::solidLeftColor, .defaultText = "000000"},
    {.group = "Frame", .key = "Solid Right Color", .type = SettingType::Colour, .field = &AppSettings::solidRightColor, .defaultText = "000000"},
    {.group = "Frame", .key = "Solid Top Color", .type = SettingType::Colour, .field = &AppSettings::solidTopColor, .defaultText = "000000"},
    {.group = "Frame", .key = "Solid Bottom Color", .type = SettingType::Colour, .field = &AppSettings::solidBottomColor, .defaultText = "000000"},
    {.group = "Frame", .key = "Solid Opacity", .type = SettingType::Integer, .field = &AppSettings::solidOpacity, .defaultText = "255"},
    {.group = "Watermark", .key = "Do Watermark", .type = SettingType::Byte, .field = &AppSettings::doWatermark, .defaultText = "0"},
    {.group = "Watermark", .key = "Text", .type = SettingType::String, .field = &AppSettings::text, .defaultKind = SettingDefault::NoticeLine},
    {.group = "Watermark", .key = "Fonts", .type = SettingType::String, .field = &AppSettings::fonts, .defaultText = "Arial,Tahoma,Verdana"},
    {.group = "Watermark", .key = "Font", .type = SettingType::String, .field = &AppSettings::font, .defaultText = "Arial"},
    {.group = "Watermark", .key = "Font Size", .type = SettingType::Integer, .field = &AppSettings::fontSize, .defaultText = "14"},
    {.group = "Watermark", .key = "Font Leading", .type = SettingType::Integer, .field = &AppSettings::fontLeading, .defaultText = "0"},
    {.group = "Watermark", .key = "Font Colors", .type = SettingType::ColourList, .field = &AppSettings::fontColors, .defaultText = "000000,FFFFFF,FF0000,FF8000,FFFF00,008000,00FFFF,0000FF,8000FF"},
    {.group = "Watermark", .key = "Font Color", .type = SettingType::Colour, .field = &AppSettings::fontColor, .defaultText = "FFFFFF"},
    {.group = "Watermark", .key = "Font Style", .type = SettingType::Byte, .field = &AppSettings::fontStyle, .defaultText = "0"},
    {.group = "Watermark", .key = "Font Effect", .type = SettingType::Byte, .field = &AppSettings::fontEffect, .defaultText = "0"},
    {.group = "Watermark", .key = "Text Antialiasing", .type = SettingType::Flag, .field = &AppSettings::textAntialiasing, .defaultText = "0"},
    {.group = "Watermark", .key = "Text Alignment", .type = SettingType::Byte, .field = &AppSettings::textAlignment, .defaultText = "0"},
    {.group = "Watermark", .key = "Text Padding", .type = SettingType::Integer, .field = &AppSettings::textPadding, .defaultText = "0"},
    {.group = "Watermark", .key = "Text Opacity", .type = SettingType::Integer, .field = &AppSettings::textOpacity, .defaultText = "255"},
    {.group = "Watermark", .key = "Back Colors", .type = SettingType::ColourList, .field = &AppSettings::backColors, .defaultText = "000000,FFFFFF,FF0000,FF8000,FFFF00,008000,00FFFF,0000FF,8000FF"},
    {.group = "Watermark", .key = "Back Color", .type = SettingType::Colour, .field = &AppSettings::backColor, .defaultText = "000000"},
    {.group = "Watermark", .key = "Back Opacity", .type = SettingType::Integer, .field = &AppSettings::backOpacity, .defaultText = "1"},
    {.group = "Watermark", .key = "Text Boundary", .type = SettingType::Byte, .field = &AppSettings::textBoundary, .defaultText = "0"},
    {.group = "Watermark", .key = "Text Position", .type = SettingType::Byte, .field = &AppSettings::textPosition, .defaultText = "8"},
    {.group = "Watermark", .key = "Text X Offset", .type = SettingType::Integer, .field = &AppSettings::textXOffset, .defaultText = "10"},
    {.group = "Watermark", .key = "Text Y Offset", .type = SettingType::Integer, .field = &AppSettings::textYOffset, .defaultText = "10"},
    {.group = "Watermark", .key = "Text Rotation", .type = SettingType::Integer, .field = &AppSettings::textRotation, .defaultText = "0"},
    {.group = "Watermark", .key = "Text Size", .type = SettingType::Byte, .field = &AppSettings::textSize, .defaultText = "0"},
    {.group = "Watermark", .key = "Text Scale", .type = SettingType::Integer, .field = &AppSettings::textScale, .defaultText = "10"},
    {.group = "Watermark", .key = "Image", .type = SettingType::String, .field = &AppSettings::image},
    {.group = "Watermark", .key = "Image Greyscale", .type = SettingType::Flag, .field = &AppSettings::imageGreyscale, .defaultText = "0"},
    {.group = "Watermark", .key = "Image Opacity", .type = SettingType::Integer, .field = &AppSettings::imageOpacity, .defaultText = "255"},
    {.group = "Watermark", .key = "Image Boundary", .type = SettingType::Byte, .field = &AppSettings::imageBoundary, .defaultText = "0"},
    {.group = "Watermark", .key = "Image Position", .type = SettingType::Byte, .field = &AppSettings::imagePosition, .defaultText = "8"},
    {.group = "Watermark", .key = "Image X Offset", .type = SettingType::Integer, .field = &AppSettings::imageXOffset, .defaultText = "10"},
    {.group = "Watermark", .key = "Image Y Offset", .type = SettingType::Integer, .field = &AppSettings::imageYOffset, .defaultText = "10"},
    {.group = "Watermark", .key = "Image Rotation", .type = SettingType::Integer, .field = &AppSettings::wmImageRotation, .defaultText = "0"},
    {.group = "Watermark", .key = "Image Size", .type = SettingType::Byte, .field = &AppSettings::imageSize, .defaultText = "0"},
    {.group = "Watermark", .key = "Image Scale", .type = SettingType::Integer, .field = &AppSettings::imageScale, .defaultText = "10"},
    {.group = "Advanced", .key = "Filename Mask", .type = SettingType::String, .field = &AppSettings::filenameMask, .defaultText = "%filename%.%ext%"},
    {.group = "Advanced", .key = "File Timestamp", .type = SettingType::Byte, .field = &AppSettings::fileTimestamp, .defaultText = "0"},
    {.group = "Advanced", .key = "Custom Timestamp", .type = SettingType::Date, .field = &AppSettings::customTimestamp, .defaultText = "0", .defaultKind = SettingDefault::Now},
    {.group = "Advanced", .key = "Out Folders History", .type = SettingType::Flag, .field = &AppSettings::outFoldersHistory, .defaultText = "1"},
    {.group = "Advanced", .key = "Out Folders Number", .type = SettingType::Byte, .field = &AppSettings::outFoldersNumber, .defaultText = "5"},
    {.group = "Advanced", .key = "Keep Subfolders", .type = SettingType::Flag, .field = &AppSettings::keepSubfolders, .defaultText = "1"},
    {.group = "Advanced", .key = "Max Pixels", .type = SettingType::Integer, .field = &AppSettings::maxPixels, .defaultText = "268435456", .written = false},
    {.group = "File", .key = "TxtFields", .type = SettingType::String, .field = &AppSettings::txtFields, .defaultText = "username,password,firstname,lastname,title,sex,notes", .written = false},
    {.group = "File", .key = "CsvDelimiter", .type = SettingType::String, .field = &AppSettings::csvDelimiter, .defaultText = ",", .written = false},
    {.group = "File", .key = "Recent Out Folders", .type = SettingType::String, .field = &AppSettings::recentOutFolders},
    {.group = "File", .key = "Recent Files", .type = SettingType::String, .field = &AppSettings::recentFiles},
    {.group = "Privacy", .key = "Clean Recent Files", .type = SettingType::Flag, .field = &AppSettings::cleanRecentFiles, .defaultText = "0"},
};

// Runs while compiling, so a row with a null group, key or member pointer stops the build instead
// of failing at the first look-up. It tests presence alone: whether the type suits the member, and
// whether a group and key pair is unique, is up to whoever adds the row.
constexpr bool EveryRowNamesItsField()
{
    for (const SettingRow& row : kSettings) {
        // The field is a variant of member pointers with different value types, so the null test
        // has to be a generic lambda that std::visit instantiates for each of them.
        if (!row.group || !row.key || std::visit([](auto member) { return member == nullptr; }, row.field)) return false;
    }
    return true;
}
static_assert(EveryRowNamesItsField(), "a settings row lacks its group, key or field");

// The clock's seconds are brought to 32 bits here, before SetSettingNumber takes them as a 64-bit
// value and fits them to the member.
int32_t NowSeconds()
{
    return static_cast<int32_t>(LocalSecondsSinceEpoch());
}

}  // namespace

// The span views a constant table with static storage, so it and pointers to its rows stay valid
// for the life of the process. Its length follows the rows, so code that walks it picks up a new
// row by itself.
std::span<const SettingRow> SettingsTable()
{
    return kSettings;
}

// Walks the table from the top and returns the first row whose names match without regard to case,
// or nullptr for an unknown name, which the caller has to test for. The pointer leads into the
// shared table, so it may be kept and must not be freed.
const SettingRow* FindSetting(const QString& group, const QString& key)
{
    for (const SettingRow& row : kSettings) {
        // An empty group matches all groups. "image rotation" alone thus finds the Transform row,
        // while the group "watermark" skips that one and reaches the row stored in
        // wmImageRotation.
        if (!group.isEmpty() && group.compare(QLatin1String(row.group), Qt::CaseInsensitive) != 0)
            continue;
        if (key.compare(QLatin1String(row.key), Qt::CaseInsensitive) == 0) return &row;
    }
    return nullptr;
}

// The answer comes from the member the row points to, not from its SettingType, so it agrees with
// what the accessors below do with the same row.
bool IsTextSetting(const SettingRow& row)
{
    return std::holds_alternative<QString AppSettings::*>(row.field);
}

// Tries the member pointer types in turn; a variant holds one alternative, so at most one branch
// applies. A float loses its fraction towards zero, 1.9 giving 1 and -1.9 giving -1. A text member
// gives 0, which looks like a stored 0, so a caller that must tell them apart asks IsTextSetting
// first.
int64_t SettingNumber(const AppSettings& s, const SettingRow& row)
{
    // The byte is signed and keeps its sign when widened: a member set from 200 holds -56 and
    // reads back as -56, not 200.
    if (auto p = std::get_if<int8_t AppSettings::*>(&row.field)) return s.*(*p);
    if (auto p = std::get_if<int32_t AppSettings::*>(&row.field)) return s.*(*p);
    if (auto p = std::get_if<float AppSettings::*>(&row.field)) return static_cast<int64_t>(s.*(*p));
    return 0;
}

// Stores a whole number in whichever numeric member the row names and leaves the record alone when
// the member is text. For a byte 300 (0x12C) keeps 0x2C and becomes 44, 255 becomes -1, and -1
// stays -1. No range is checked, so a caller that wants a value limited does that beforehand. A
// float takes the nearest value it can hold, so 16777217 turns into 16777216.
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

// Reads a float member directly, because going through SettingNumber would cut its fraction off.
float SettingFloat(const AppSettings& s, const SettingRow& row)
{
    if (auto p = std::get_if<float AppSettings::*>(&row.field)) return s.*(*p);
    // Whole-number members are exact up to 16777216 in size; beyond that the float may be rounded.
    // A text member comes out as 0, as it does from SettingNumber.
    return static_cast<float>(SettingNumber(s, row));
}

// Keeps the fraction for a float member only. For the others the value is cut towards zero, 2.7 to
// 2 and -2.7 to -2, and then narrowed by SetSettingNumber. The cast needs a finite value within
// the range of int64_t. A text member is left as it was.
void SetSettingFloat(AppSettings& s, const SettingRow& row, float value)
{
    if (auto p = std::get_if<float AppSettings::*>(&row.field)) s.*(*p) = value;
    else SetSettingNumber(s, row, static_cast<int64_t>(value));
}

// Gives any row as text: a text member unchanged, a float with six decimals and the rest as
// decimal whole numbers. It is wider than SetSettingText, which takes text members only, so a
// number written out here has to be parsed by the caller on its way back.
QString SettingText(const AppSettings& s, const SettingRow& row)
{
    if (auto p = std::get_if<QString AppSettings::*>(&row.field)) return s.*(*p);
    // This test has to come before the whole-number path, which would turn 1.5 into "1". With it
    // 1.5 becomes "1.500000". QString::number writes a point whatever the locale, so the text
    // reads the same on every system.
    if (std::holds_alternative<float AppSettings::*>(row.field))
        return QString::number(static_cast<double>(SettingFloat(s, row)), 'f', 6);
    return QString::number(SettingNumber(s, row));
}

// Does nothing for a numeric member and does not try to parse the value. Code that starts from
// text parses it first and calls SetSettingNumber or SetSettingFloat, as ApplyAbsentDefault does.
void SetSettingText(AppSettings& s, const SettingRow& row, const QString& value)
{
    if (auto p = std::get_if<QString AppSettings::*>(&row.field)) s.*(*p) = value;
}

// Gives one member the value it has when nothing else supplies one. The kinds that can be worked
// out from the program alone return from the switch; the others fall through to the text in the
// table.
void ApplyAbsentDefault(AppSettings& s, const SettingRow& row)
{
    switch (row.defaultKind) {
    case SettingDefault::Now:
        // The clock is read anew for each such row, so two dates set in one reset may differ by a
        // second.
        SetSettingNumber(s, row, NowSeconds());
        return;
    case SettingDefault::NoticeLine:
        // No length is passed, so NoticeLine has to end in a zero unit, which is where fromUtf16
        // stops.
        SetSettingText(s, row, QString::fromUtf16(NoticeLine));
        return;
    case SettingDefault::FirstInputFormat:
        // The default is whatever stands first in the list, so reordering the list changes it.
        // value(0) gives an empty string for an empty list, where indexing would reach past its
        // end.
        SetSettingText(s, row, SupportedInputFormats().value(0));
        return;
    case SettingDefault::FirstOutputFormat:
        SetSettingText(s, row, SupportedOutputFormats().value(0));
        return;
    default:
        // LayoutVersion, CentreX, CentreY and AspectByMode arrive here too, as they depend on
        // things this function is not given. They get the table's text, such as 100 for X, and
        // ResetSettings replaces it afterwards; a caller that uses this function alone keeps the
        // table's value.
        break;
    }
    // The defaults in the table are plain ASCII, which Latin-1 decodes unchanged. A default with
    // other characters needs a route of its own, as the notice line has.
    const QString text = QString::fromLatin1(row.defaultText);
    // The text test comes first because digits are valid text as well. Among numbers the row's
    // type decides: toLongLong rejects "1.0" and returns 0, so a row with a fraction in its
    // default has to be marked Float. Text that does not parse gives 0 without a message.
    if (IsTextSetting(row)) SetSettingText(s, row, text);
    else if (row.type == SettingType::Float) SetSettingFloat(s, row, text.toFloat());
    else SetSettingNumber(s, row, text.toLongLong());
}

// Fills the record in two passes: first each row's own default, then the values that need the
// mode, the desktop or another member. Members without a row in the table are not touched and keep
// what they held.
void ResetSettings(AppSettings& s, bool consoleMode, DesktopSize desktop)
{
    // This has to run first. It writes the table's values over cfg, keepAspectRatio, x and y, and
    // it sets the width and height that the centring below reads.
    for (const SettingRow& row : kSettings) ApplyAbsentDefault(s, row);
    s.cfg = CurrentLayoutVersion;
    // The aspect ratio starts out kept in the window and not kept on the console, whatever the
    // table's "1" says.
    s.keepAspectRatio = consoleMode ? 0 : 1;
    // Centres the window at its default size: a width of 510 on a desktop 1920 wide gives (1920 -
    // 510) / 2 = 705. A desktop that is not wider than the window, or one reported as 0, gives
    // 100, so the result is never negative.
    s.x = s.width < desktop.width ? (desktop.width - s.width) / 2 : 100;
    // Height is judged separately from width, so one axis may be centred while the other falls
    // back to 100. A height of 260 on 1080 gives 410.
    s.y = s.height < desktop.height ? (desktop.height - s.height) / 2 : 100;
    // Both lists end up empty whatever default their rows carry.
    s.recentOutFolders.clear();
    s.recentFiles.clear();
}

// Packs the pairs in the order of the text with the first in the lowest byte: "FF8000" gives 0xFF
// | 0x80 << 8 | 0x00 << 16 = 0x0080FF. The number is therefore not what reading all six digits as
// one hexadecimal value would give. ColourToHex undoes this.
uint32_t HexToColour(const QString& text)
{
    // Exactly six characters are wanted, without a leading sign such as #, and this also keeps the
    // indexes 0 to 5 used below inside the text. Any other length gives 0, the same as "000000",
    // so a caller cannot tell the two apart.
    if (text.size() != 6) return 0;
    auto hexDigit = [](QChar c) {
        // Comparing code units accepts ASCII digits and letters alone; digits of other scripts,
        // which QChar::isDigit would accept, end the pair.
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
            // What was read before the bad character stays: "1G" gives 1, not 16, and "G1" gives
            // 0. The other pairs are not affected.
            if (d < 0) break;
            // Two digits reach at most 15 * 16 + 15 = 255, so the shifted pairs never overlap in
            // the result.
            v = v * 16 + static_cast<uint32_t>(d);
        }
        return v;
    };
    return pair(0) | (pair(2) << 8) | (pair(4) << 16);
}

// Takes the lowest byte first, so 0x0080FF becomes "FF8000", and ignores the top eight bits. Text
// of six valid digits survives the way through HexToColour and back, except that lower-case
// letters return as capitals.
QString ColourToHex(uint32_t colour)
{
    // Width 2 with a zero as filler keeps small bytes at two digits, 5 becoming "05"; without it
    // the text could fall short of the six characters HexToColour insists on. arg writes
    // hexadecimal letters in lower case, hence toUpper.
    return QStringLiteral("%1%2%3")
        .arg(colour & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((colour >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((colour >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

// Returns the same record to all callers, by reference, so a change made through it is seen
// everywhere. Code that needs a stable set of values while others may write takes a copy.
AppSettings& Settings()
{
    // Built on the first call, and the language lets only one thread do that. Later reads and
    // writes have no lock, so threads that share the record must order their access themselves.
    // The table's defaults are not applied here; they arrive only when ResetSettings or
    // ApplyAbsentDefault is called on it.
    static AppSettings settings;
    return settings;
}

}  // namespace quorvel
