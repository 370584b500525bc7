#pragma once
// AppSettings: the one record of every setting, and the table that describes it.
// Reset, load and save walk the table; the option table and the Preferences
// pages name its rows by group and key.

#include "settings/choices.h"

#include <QString>
#include <cstdint>
#include <span>
#include <variant>

namespace quorvel {

struct AppSettings {
    QString settingsFilePath;  // never reaches the file

    // General
    int32_t cfg = 0;
    QString language;
    int32_t updateRange = 0;
    int32_t updateDate = 0;
    int8_t saveWindowPosition = 0;
    // Window
    int8_t isMaximized = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t x = 0;
    int32_t y = 0;
    int8_t hidePasswords = 0;
    int8_t showSinglePassword = 0;
    int8_t showPasswordList = 0;
    int8_t showCharacterSet = 0;
    int8_t showAdvancedOptions = 0;
    // Interface
    QString uiTheme;
    int32_t uiSize = 0;
    // Input
    QString inputFormat;
    int32_t ddsLoadAs = 0;
    int32_t gifFrameLoading = 0;
    int32_t icoFrameLoading = 0;
    int32_t tiffFrameLoading = 0;
    int32_t rawLoadAs = 0;
    int32_t rawHeaderSize = 0;
    int32_t rawImageWidth = 0;
    int32_t rawImageHeight = 0;
    int32_t rawToneMapping = 0;
    // Output
    QString outputFormat;
    int32_t bmpBpp = 0, bmpCompression = 0, bmpColorTable = 0;
    int32_t ddsBpp = 0;
    int8_t ddsFormat = 0;      // DdsFormatChoice
    int8_t ddsQuality = 0;     // DdsQualityChoice
    int8_t ddsColorSpace = 0;  // DdsColorSpaceChoice
    int8_t ddsHeader = 0;      // DdsHeaderChoice
    int8_t mipmapFilter = 0;   // MipmapFilterChoice
    int8_t mipmapAlpha = 0;    // colour weighted by alpha
    int32_t alphaCoverage = 0; // alpha threshold whose coverage every level keeps; 0 off
    int8_t normalMap = 0;      // the picture is a tangent-space normal map
    int32_t mipmapLevels = 0;  // at most this many levels; 0 all
    int32_t mipmapMinSize = 0; // no level narrower or lower; 0 down to 1 x 1
    int32_t exrBpp = 0, exrCompression = 0;
    int32_t gifBpp = 0, hdrBpp = 0, icoBpp = 0, j2kBpp = 0, jngBpp = 0, jp2Bpp = 0;
    int32_t jpgBpp = 0, jpgQuality = 0, jpgChroma = 0, jpgSaveAs = 0;
    int32_t jxrBpp = 0, pbmBpp = 0, pcxBpp = 0, pfmBpp = 0, pgmBpp = 0;
    int32_t pngBpp = 0, pngCompression = 0;
    int8_t pngInterlaced = 0;
    int32_t ppmBpp = 0, psdBpp = 0;
    int32_t tgaBpp = 0, tgaCompression = 0;
    int32_t tiffBpp = 0, tiffCompression = 0, tiffColorModel = 0;
    int32_t wbmpBpp = 0, webpBpp = 0, xpmBpp = 0;
    // Transform
    int8_t doImageRotation = 0;
    int8_t imageRotationType = 0;
    int32_t imageRotation = 0;
    QString imageRotationBackColor;
    int8_t doImageResize = 0;
    int32_t imageWidth = 0;
    int8_t imageWidthUnit = 0;
    int32_t imageHeight = 0;
    int8_t imageHeightUnit = 0;
    int8_t keepAspectRatio = 0;
    int8_t imageResizeType = 0;
    int8_t imageResizeAlgorithm = 0;
    int8_t doImageFlipHorizontal = 0;
    int8_t doImageFlipVertical = 0;
    // Adjustment
    int8_t doImageColorCorrection = 0;
    int32_t imageBrightness = 0;
    int32_t imageContrast = 0;
    float imageGamma = 0.0f;
    int8_t imageInvert = 0;
    int8_t doImageGreyscale = 0;
    int8_t doImageThreshold = 0;
    int32_t imageThreshold = 0;
    // Frame
    int8_t doFrame = 0;
    int32_t solidLeft = 0, solidRight = 0, solidTop = 0, solidBottom = 0;
    QString solidLeftColor, solidRightColor, solidTopColor, solidBottomColor;
    int32_t solidOpacity = 0;
    // Watermark
    int8_t doWatermark = 0;
    QString text;
    QString fonts;
    QString font;
    int32_t fontSize = 0;
    int32_t fontLeading = 0;
    QString fontColors;
    QString fontColor;
    int8_t fontStyle = 0;
    int8_t fontEffect = 0;
    int8_t textAntialiasing = 0;
    int8_t textAlignment = 0;
    int32_t textPadding = 0;
    int32_t textOpacity = 0;
    QString backColors;
    QString backColor;
    int32_t backOpacity = 0;
    int8_t textBoundary = 0;
    int8_t textPosition = 0;
    int32_t textXOffset = 0, textYOffset = 0;
    int32_t textRotation = 0;
    int8_t textSize = 0;
    int32_t textScale = 0;
    QString image;
    int8_t imageGreyscale = 0;
    int32_t imageOpacity = 0;
    int8_t imageBoundary = 0;
    int8_t imagePosition = 0;
    int32_t imageXOffset = 0, imageYOffset = 0;
    int32_t wmImageRotation = 0;  // "Image Rotation" of the watermark group
    int8_t imageSize = 0;
    int32_t imageScale = 0;
    // Advanced
    QString filenameMask;
    int8_t fileTimestamp = 0;
    int32_t customTimestamp = 0;
    int8_t outFoldersHistory = 0;
    int8_t outFoldersNumber = 0;
    int8_t keepSubfolders = 0;
    int32_t maxPixels = 0;  // the largest picture converted, as loaded and after each step; 0 or less: no limit
    // File
    QString txtFields;
    QString csvDelimiter;
    QString recentOutFolders;
    QString recentFiles;
    // Privacy
    int8_t cleanRecentFiles = 0;
};

enum class SettingType { Flag, Byte, Integer, Float, String, Colour, ColourList, Date };

// Where a row's default comes from when it is not a plain literal.
enum class SettingDefault {
    Literal,          // defaultText
    Now,              // current date and time
    CentreX,          // 100 when absent; ResetSettings centres
    CentreY,
    LayoutVersion,    // 0 when absent; ResetSettings sets 17
    AspectByMode,     // 1 in the window, 0 on the console
    NoticeLine,       // the publisher's notice
    FirstInputFormat,
    FirstOutputFormat,
};

using SettingField = std::variant<int8_t AppSettings::*, int32_t AppSettings::*,
                                  float AppSettings::*, QString AppSettings::*>;

// Rows are written with designated initializers and name what differs from the
// defaults here; group, key, type and field have none and are always named.
struct SettingRow {
    const char* group;
    const char* key;
    SettingType type;
    SettingField field;
    const char* defaultText = "";
    SettingDefault defaultKind = SettingDefault::Literal;
    bool written = true;               // false: read and reset, never saved
    const char* inputFormat = nullptr;  // per-format key of an input format
    const char* outputFormat = nullptr; // per-format key of an output format
};

inline constexpr int CurrentLayoutVersion = 17;

std::span<const SettingRow> SettingsTable();
// Case-insensitive; group may be empty when the key is unique.
const SettingRow* FindSetting(const QString& group, const QString& key);

// Typed access through a row.
int64_t SettingNumber(const AppSettings& s, const SettingRow& row);
void SetSettingNumber(AppSettings& s, const SettingRow& row, int64_t value);  // keeps the field's width
float SettingFloat(const AppSettings& s, const SettingRow& row);
void SetSettingFloat(AppSettings& s, const SettingRow& row, float value);
QString SettingText(const AppSettings& s, const SettingRow& row);  // strings as stored
void SetSettingText(AppSettings& s, const SettingRow& row, const QString& value);
bool IsTextSetting(const SettingRow& row);

// The default a row takes when the file lacks it (not the ResetSettings value).
void ApplyAbsentDefault(AppSettings& s, const SettingRow& row);

struct DesktopSize { int width = 0; int height = 0; };  // 0 x 0 when no display is known
void ResetSettings(AppSettings& s, bool consoleMode, DesktopSize desktop = {});

uint32_t HexToColour(const QString& text);  // red in the low byte
QString ColourToHex(uint32_t colour);

// The process-wide record.
AppSettings& Settings();

}  // namespace quorvel
