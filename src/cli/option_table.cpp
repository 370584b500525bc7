#include "cli/option_table.h"

#include "settings/keywords.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace quorvel {

namespace {

const OptionRow kOptions[] = {
    {"-I", OptionKind::Input, ValueRule::A, OptionScope::CommandLine, nullptr, nullptr, -1, 1},
    {"--INPUT", OptionKind::Input, ValueRule::A, OptionScope::CommandLine, nullptr, nullptr, -1, 1},
    {"-O", OptionKind::Output, ValueRule::A, OptionScope::CommandLine, nullptr, nullptr, -1, 1},
    {"--OUTPUT", OptionKind::Output, ValueRule::A, OptionScope::CommandLine, nullptr, nullptr, -1, 1},
    {"-C", OptionKind::Conversion, ValueRule::A, OptionScope::CommandLine, nullptr, nullptr, -1, 1},
    {"--CONVERSION", OptionKind::Conversion, ValueRule::A, OptionScope::CommandLine, nullptr, nullptr, -1, 1},
    {"--PROFILE", OptionKind::Profile, ValueRule::B, OptionScope::CommandLine, nullptr, nullptr, -1, 1},
    {"-D", OptionKind::Debug, ValueRule::None, OptionScope::CommandLine, nullptr, nullptr, -1, 1},
    {"--DEBUG", OptionKind::Debug, ValueRule::None, OptionScope::CommandLine, nullptr, nullptr, -1, 1},
    {"-Q", OptionKind::Quiet, ValueRule::None, OptionScope::CommandLine, nullptr, nullptr, -1, 1},
    {"--QUIET", OptionKind::Quiet, ValueRule::None, OptionScope::CommandLine, nullptr, nullptr, -1, 1},
    {"-P", OptionKind::Pause, ValueRule::None, OptionScope::CommandLine, nullptr, nullptr, -1, 1},
    {"--PAUSE", OptionKind::Pause, ValueRule::None, OptionScope::CommandLine, nullptr, nullptr, -1, 1},
    {"--DDS-LOAD-AS", OptionKind::Keyword, ValueRule::B, OptionScope::Both, "Input", "DDS Load As", ChannelOrder, 1},
    {"--GIF-FRAME-LOADING", OptionKind::Keyword, ValueRule::B, OptionScope::Both, "Input", "GIF Frame Loading", FrameSelection, 1},
    {"--ICO-FRAME-LOADING", OptionKind::Keyword, ValueRule::B, OptionScope::Both, "Input", "ICO Frame Loading", FrameSelection, 1},
    {"--TIFF-FRAME-LOADING", OptionKind::Keyword, ValueRule::B, OptionScope::Both, "Input", "TIFF Frame Loading", FrameSelection, 1},
    {"--RAW-LOAD-AS", OptionKind::Keyword, ValueRule::B, OptionScope::Both, "Input", "RAW Load As", RawLoadMode, 1},
    {"--RAW-HEADER-SIZE", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Input", "RAW Header Size", -1, 1},
    {"--RAW-WIDTH", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Input", "RAW Image Width", -1, 1},
    {"--RAW-HEIGHT", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Input", "RAW Image Height", -1, 1},
    {"--RAW-TONE-MAPPING", OptionKind::Keyword, ValueRule::B, OptionScope::Both, "Input", "RAW Tone Mapping", ToneMapping, 1},
    {"--BMP-BPP", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Output", "BMP BPP", -1, 1},
    {"--DDS-BPP", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Output", "DDS BPP", -1, 1},
    {"--EXR-BPP", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Output", "EXR BPP", -1, 1},
    {"--GIF-BPP", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Output", "GIF BPP", -1, 1},
    {"--HDR-BPP", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Output", "HDR BPP", -1, 1},
    {"--ICO-BPP", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Output", "ICO BPP", -1, 1},
    {"--J2K-BPP", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Output", "J2K BPP", -1, 1},
    {"--JNG-BPP", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Output", "JNG BPP", -1, 1},
    {"--JP2-BPP", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Output", "JP2 BPP", -1, 1},
    {"--JPG-BPP", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Output", "JPG BPP", -1, 1},
    {"--JXR-BPP", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Output", "JXR BPP", -1, 1},
    {"--PBM-BPP", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Output", "PBM BPP", -1, 1},
    {"--PCX-BPP", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Output", "PCX BPP", -1, 1},
    {"--PFM-BPP", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Output", "PFM BPP", -1, 1},
    {"--PGM-BPP", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Output", "PGM BPP", -1, 1},
    {"--PNG-BPP", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Output", "PNG BPP", -1, 1},
    {"--PPM-BPP", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Output", "PPM BPP", -1, 1},
    {"--PSD-BPP", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Output", "PSD BPP", -1, 1},
    {"--TGA-BPP", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Output", "TGA BPP", -1, 1},
    {"--TIFF-BPP", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Output", "TIFF BPP", -1, 1},
    {"--WBMP-BPP", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Output", "WBMP BPP", -1, 1},
    {"--WEBP-BPP", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Output", "WEBP BPP", -1, 1},
    {"--XPM-BPP", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Output", "XPM BPP", -1, 1},
    {.name = "--DDS-FORMAT", .kind = OptionKind::Keyword, .rule = ValueRule::B, .scope = OptionScope::Both,
     .group = "Output", .key = "DDS Format", .keywordTable = DdsFormat},
    {.name = "--DDS-QUALITY", .kind = OptionKind::Keyword, .rule = ValueRule::B, .scope = OptionScope::Both,
     .group = "Output", .key = "DDS Quality", .keywordTable = DdsQuality},
    {.name = "--DDS-COLOR-SPACE", .kind = OptionKind::Keyword, .rule = ValueRule::B, .scope = OptionScope::Both,
     .group = "Output", .key = "DDS Color Space", .keywordTable = DdsColorSpace},
    {.name = "--DDS-HEADER", .kind = OptionKind::Keyword, .rule = ValueRule::B, .scope = OptionScope::Both,
     .group = "Output", .key = "DDS Header", .keywordTable = DdsHeader},
    {.name = "--MIPMAP-FILTER", .kind = OptionKind::Keyword, .rule = ValueRule::B, .scope = OptionScope::Both,
     .group = "Output", .key = "Mipmap Filter", .keywordTable = MipmapFilter},
    {.name = "--MIPMAP-ALPHA", .kind = OptionKind::Flag, .rule = ValueRule::None, .scope = OptionScope::Both,
     .group = "Output", .key = "Mipmap Alpha"},
    {.name = "--ALPHA-COVERAGE", .kind = OptionKind::Integer, .rule = ValueRule::B, .scope = OptionScope::Both,
     .group = "Output", .key = "Alpha Coverage"},
    {.name = "--NORMAL-MAP", .kind = OptionKind::Flag, .rule = ValueRule::None, .scope = OptionScope::Both,
     .group = "Output", .key = "Normal Map"},
    {.name = "--MIPMAP-LEVELS", .kind = OptionKind::Integer, .rule = ValueRule::B, .scope = OptionScope::Both,
     .group = "Output", .key = "Mipmap Levels"},
    {.name = "--MIPMAP-MIN-SIZE", .kind = OptionKind::Integer, .rule = ValueRule::B, .scope = OptionScope::Both,
     .group = "Output", .key = "Mipmap Min Size"},
    {"--BMP-COMPRESSION", OptionKind::Keyword, ValueRule::B, OptionScope::Both, "Output", "BMP Compression", Compression, 1},
    {"--BMP-COLOR-TABLE", OptionKind::Keyword, ValueRule::B, OptionScope::Both, "Output", "BMP Color Table", ColorTable, 1},
    {"--EXR-COMPRESSION", OptionKind::Keyword, ValueRule::B, OptionScope::Both, "Output", "EXR Compression", Compression, 1},
    {"--JPG-QUALITY", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Output", "JPG Quality", -1, 1},
    {"--JPG-CHROMA", OptionKind::Keyword, ValueRule::B, OptionScope::Both, "Output", "JPG Chroma", ChromaSubsampling, 1},
    {"--JPG-SAVE-AS", OptionKind::Keyword, ValueRule::B, OptionScope::Both, "Output", "JPG Save As", JpegEncoding, 1},
    {"--PNG-COMPRESSION", OptionKind::Keyword, ValueRule::B, OptionScope::Both, "Output", "PNG Compression", Compression, 1},
    {"--PNG-INTERLACED", OptionKind::Flag, ValueRule::None, OptionScope::Both, "Output", "PNG Interlaced", -1, 1},
    {"--TGA-COMPRESSION", OptionKind::Keyword, ValueRule::B, OptionScope::Both, "Output", "TGA Compression", Compression, 1},
    {"--TIFF-COMPRESSION", OptionKind::Keyword, ValueRule::B, OptionScope::Both, "Output", "TIFF Compression", Compression, 1},
    {"--TIFF-COLOR-MODEL", OptionKind::Keyword, ValueRule::B, OptionScope::Both, "Output", "TIFF Color Model", ColorModel, 1},
    {"--ROTATION-TYPE", OptionKind::Keyword, ValueRule::B, OptionScope::Both, "Transform", "Image Rotation Type", RotationType, 1},
    {"--ROTATION", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Transform", "Image Rotation", -1, 1, "Transform", "Do Image Rotation", 1},
    {"--ROTATION-BACK-COLOR", OptionKind::Text, ValueRule::B, OptionScope::Both, "Transform", "Image Rotation Back Color", -1, 1},
    {"--WIDTH", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Transform", "Image Width", -1, 1, "Transform", "Do Image Resize", 1},
    {"--WIDTH-UNIT", OptionKind::Keyword, ValueRule::B, OptionScope::Both, "Transform", "Image Width Unit", SizeUnit, 1},
    {"--HEIGHT", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Transform", "Image Height", -1, 1, "Transform", "Do Image Resize", 1},
    {"--HEIGHT-UNIT", OptionKind::Keyword, ValueRule::B, OptionScope::Both, "Transform", "Image Height Unit", SizeUnit, 1},
    {"--KEEP-ASPECT-RATIO", OptionKind::Flag, ValueRule::None, OptionScope::Both, "Transform", "Keep Aspect Ratio", -1, 1},
    {"--RESIZE-TYPE", OptionKind::Keyword, ValueRule::B, OptionScope::Both, "Transform", "Image Resize Type", ResizeScope, 1},
    {"--RESIZE-ALGORITHM", OptionKind::Keyword, ValueRule::B, OptionScope::Both, "Transform", "Image Resize Algorithm", ResizeFilter, 1},
    {"--FLIP-HORIZONTAL", OptionKind::Flag, ValueRule::None, OptionScope::Both, "Transform", "Do Image Flip Horizontal", -1, 1},
    {"--FLIP-VERTICAL", OptionKind::Flag, ValueRule::None, OptionScope::Both, "Transform", "Do Image Flip Vertical", -1, 1},
    {"--BRIGHTNESS", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Adjustment", "Image Brightness", -1, 1, "Adjustment", "Do Image Color Correction", 1},
    {"--CONTRAST", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Adjustment", "Image Contrast", -1, 1, "Adjustment", "Do Image Color Correction", 1},
    {"--GAMMA", OptionKind::Real, ValueRule::B, OptionScope::Both, "Adjustment", "Image Gamma", -1, 1, "Adjustment", "Do Image Color Correction", 1},
    {"--INVERT", OptionKind::Flag, ValueRule::None, OptionScope::Both, "Adjustment", "Image Invert", -1, 1, "Adjustment", "Do Image Color Correction", 1},
    {"--GREYSCALE", OptionKind::Flag, ValueRule::None, OptionScope::Both, "Adjustment", "Do Image Greyscale", -1, 1},
    {"--THRESHOLD", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Adjustment", "Image Threshold", -1, 1, "Adjustment", "Do Image Threshold", 1},
    {"--FR-SOLID-LEFT", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Frame", "Solid Left", -1, 1, "Frame", "Do Frame", 1},
    {"--FR-SOLID-RIGHT", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Frame", "Solid Right", -1, 1, "Frame", "Do Frame", 1},
    {"--FR-SOLID-TOP", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Frame", "Solid Top", -1, 1, "Frame", "Do Frame", 1},
    {"--FR-SOLID-BOTTOM", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Frame", "Solid Bottom", -1, 1, "Frame", "Do Frame", 1},
    {"--FR-SOLID-LEFT-COLOR", OptionKind::Text, ValueRule::B, OptionScope::Both, "Frame", "Solid Left Color", -1, 1},
    {"--FR-SOLID-RIGHT-COLOR", OptionKind::Text, ValueRule::B, OptionScope::Both, "Frame", "Solid Right Color", -1, 1},
    {"--FR-SOLID-TOP-COLOR", OptionKind::Text, ValueRule::B, OptionScope::Both, "Frame", "Solid Top Color", -1, 1},
    {"--FR-SOLID-BOTTOM-COLOR", OptionKind::Text, ValueRule::B, OptionScope::Both, "Frame", "Solid Bottom Color", -1, 1},
    {"--FR-SOLID-OPACITY", OptionKind::Integer, ValueRule::B, OptionScope::CommandLine, "Frame", "Solid Opacity", -1, 1},
    {"--WM-SOLID-OPACITY", OptionKind::Integer, ValueRule::B, OptionScope::Profile, "Frame", "Solid Opacity", -1, 1},
    {"--WM-TEXT", OptionKind::Text, ValueRule::B, OptionScope::Both, "Watermark", "Text", -1, 1, "Watermark", "Do Watermark", 1},
    {"--WM-FONT", OptionKind::Text, ValueRule::B, OptionScope::Both, "Watermark", "Font", -1, 1},
    {"--WM-FONT-SIZE", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Watermark", "Font Size", -1, 1},
    {"--WM-FONT-LEADING", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Watermark", "Font Leading", -1, 1},
    {"--WM-FONT-COLOR", OptionKind::Text, ValueRule::B, OptionScope::Both, "Watermark", "Font Color", -1, 1},
    {"--WM-FONT-STYLE", OptionKind::Keyword, ValueRule::B, OptionScope::Both, "Watermark", "Font Style", FontStyle, 1},
    {"--WM-FONT-EFFECT", OptionKind::Keyword, ValueRule::B, OptionScope::Both, "Watermark", "Font Effect", FontEffect, 1},
    {"--WM-TEXT-ANTIALIASING", OptionKind::Flag, ValueRule::None, OptionScope::Both, "Watermark", "Text Antialiasing", -1, 1},
    {"--WM-TEXT-ALIGNMENT", OptionKind::Keyword, ValueRule::B, OptionScope::Both, "Watermark", "Text Alignment", TextAlignment, 1},
    {"--WM-TEXT-PADDING", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Watermark", "Text Padding", -1, 1},
    {"--WM-TEXT-OPACITY", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Watermark", "Text Opacity", -1, 1},
    {"--WM-BACK-COLOR", OptionKind::Text, ValueRule::B, OptionScope::Both, "Watermark", "Back Color", -1, 1},
    {"--WM-BACK-OPACITY", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Watermark", "Back Opacity", -1, 1},
    {"--WM-TEXT-BOUNDARY", OptionKind::Keyword, ValueRule::B, OptionScope::Both, "Watermark", "Text Boundary", Boundary, 1},
    {"--WM-TEXT-POSITION", OptionKind::Keyword, ValueRule::B, OptionScope::Both, "Watermark", "Text Position", Position, 1},
    {"--WM-TEXT-X-OFFSET", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Watermark", "Text X Offset", -1, 1},
    {"--WM-TEXT-Y-OFFSET", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Watermark", "Text Y Offset", -1, 1},
    {"--WM-TEXT-ROTATION", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Watermark", "Text Rotation", -1, 1},
    {"--WM-TEXT-SIZE", OptionKind::Keyword, ValueRule::B, OptionScope::Both, "Watermark", "Text Size", SizeMode, 1},
    {"--WM-IMAGE", OptionKind::Text, ValueRule::B, OptionScope::Both, "Watermark", "Image", -1, 1, "Watermark", "Do Watermark", 2},
    {"--WM-IMAGE-GREYSCALE", OptionKind::Flag, ValueRule::None, OptionScope::Both, "Watermark", "Image Greyscale", -1, 1},
    {"--WM-IMAGE-OPACITY", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Watermark", "Image Opacity", -1, 1},
    {"--WM-IMAGE-BOUNDARY", OptionKind::Keyword, ValueRule::B, OptionScope::Both, "Watermark", "Image Boundary", Boundary, 1},
    {"--WM-IMAGE-POSITION", OptionKind::Keyword, ValueRule::B, OptionScope::Both, "Watermark", "Image Position", Position, 1},
    {"--WM-IMAGE-X-OFFSET", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Watermark", "Image X Offset", -1, 1},
    {"--WM-IMAGE-Y-OFFSET", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Watermark", "Image Y Offset", -1, 1},
    {"--WM-IMAGE-ROTATION", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Watermark", "Image Rotation", -1, 1},
    {"--WM-IMAGE-SIZE", OptionKind::Keyword, ValueRule::B, OptionScope::Both, "Watermark", "Image Size", SizeMode, 1},
    {"--FILENAME-MASK", OptionKind::Text, ValueRule::B, OptionScope::Both, "Advanced", "Filename Mask", -1, 1, nullptr, nullptr, 1, true},
    {"--FILE-TIMESTAMP", OptionKind::Keyword, ValueRule::B, OptionScope::Both, "Advanced", "File Timestamp", TimestampMode, 1},
    {"--FILE-TIMESTAMP-CUSTOM", OptionKind::Integer, ValueRule::B, OptionScope::Both, "Advanced", "Custom Timestamp", -1, 1},
    {"--NO-SUBFOLDERS", OptionKind::Flag, ValueRule::None, OptionScope::Both, "Advanced", "Keep Subfolders", -1, 0},
};

bool InScope(const OptionRow& row, OptionScope where)
{
    return row.scope == OptionScope::Both || row.scope == where;
}

}  // namespace

std::span<const OptionRow> OptionTable()
{
    return kOptions;
}

const OptionRow* FindOption(const QString& upperName, OptionScope where)
{
    for (const OptionRow& row : kOptions) {
        if (InScope(row, where) && upperName == QLatin1String(row.name)) return &row;
    }
    return nullptr;
}

int32_t ParseOptionInteger(const QString& value)
{
    qsizetype i = 0;
    const qsizetype n = value.size();
    while (i < n && (value[i] == u' ' || value[i] == u'\t')) ++i;
    bool negative = false;
    if (i < n && (value[i] == u'+' || value[i] == u'-')) negative = value[i++] == u'-';
    unsigned base = 10;
    if (i < n && value[i] == u'$') { base = 16; ++i; }
    else if (i < n && value[i] == u'%') { base = 2; ++i; }
    // Unsigned arithmetic wraps like the 64-bit register it stands for.
    uint64_t result = 0;
    for (; i < n; ++i) {
        const char16_t c = value[i].unicode();
        unsigned digit;
        if (c >= u'0' && c <= u'9') digit = c - u'0';
        else if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F') digit = c - u'A' + 10;
        else break;
        if (digit >= base) break;
        result = result * base + digit;
    }
    if (negative) result = ~result + 1;
    return static_cast<int32_t>(static_cast<uint32_t>(result & 0xFFFFFFFFu));
}

float ParseOptionReal(const QString& value)
{
    if (value.compare(QLatin1String("+Infinity"), Qt::CaseInsensitive) == 0) return std::numeric_limits<float>::infinity();
    if (value.compare(QLatin1String("-Infinity"), Qt::CaseInsensitive) == 0) return -std::numeric_limits<float>::infinity();
    if (value.compare(QLatin1String("NaN"), Qt::CaseInsensitive) == 0) return std::numeric_limits<float>::quiet_NaN();
    const QByteArray bytes = value.toLatin1();
    const char* p = bytes.constData();
    const char* end = p + bytes.size();
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    float result = 0.0f;
    // from_chars never looks at the locale, so "." is always the decimal point.
    const auto parsed = std::from_chars(p, end, result, std::chars_format::general);
    if (parsed.ec == std::errc::result_out_of_range) {
        result = std::numeric_limits<float>::infinity();
        // A value too small to represent reads as zero.
        double probe = 0.0;
        std::from_chars(p, end, probe, std::chars_format::general);
        if (std::fabs(probe) < 1.0) result = 0.0f;
    } else if (parsed.ec != std::errc()) {
        result = 0.0f;
    }
    return negative ? -result : result;
}

void ApplyOptionValue(const OptionRow& row, const QString& value, AppSettings& s)
{
    const SettingRow* target = row.key ? FindSetting(QLatin1String(row.group), QLatin1String(row.key)) : nullptr;
    if (target) {
        switch (row.kind) {
        case OptionKind::Integer:
            SetSettingNumber(s, *target, ParseOptionInteger(value));
            break;
        case OptionKind::Real:
            SetSettingFloat(s, *target, ParseOptionReal(value));
            break;
        case OptionKind::Keyword:
            SetSettingNumber(s, *target, KeywordValue(row.keywordTable, value.trimmed()));
            break;
        case OptionKind::Text:
            SetSettingText(s, *target, value);
            break;
        case OptionKind::Flag:
            SetSettingNumber(s, *target, row.flagValue);
            break;
        default:
            break;
        }
    }
    if (row.alsoKey) {
        if (const SettingRow* also = FindSetting(QLatin1String(row.alsoGroup), QLatin1String(row.alsoKey)))
            SetSettingNumber(s, *also, row.alsoValue);
    }
}

}  // namespace quorvel
