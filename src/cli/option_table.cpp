/*
 * Describes the options as rows of data and turns their text values into settings. FindOption
 * looks up a row by its upper-case name and by the place the option was written in.
 * ApplyOptionValue then reads the value as the row's kind demands, with ParseOptionInteger and
 * ParseOptionReal doing the number work, stores it under the row's group and key, and may set a
 * second setting along with it. Rows marked strict refuse a value they cannot read, while the
 * others tend to fall back to zero. An error comes back as a non-empty string, and nothing has
 * been stored then.
 */
#include "cli/option_table.h"

#include "settings/keywords.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace quorvel {

namespace {

// Names are in upper case because FindOption compares exactly. The rows down to --WINDOW have no
// key, so ApplyOptionValue stores nothing for them. The other rows name a setting by group and
// key, and both must be spelled as FindSetting knows them, or the value is dropped without an
// error. alsoGroup and alsoKey name a switch that is set along with the value: --WM-IMAGE stores
// the picture's name and sets Do Watermark to 2. Solid Opacity is reached by two names,
// --FR-SOLID-OPACITY on the command line and --WM-SOLID-OPACITY in a profile.
constexpr OptionRow kOptions[] = {
    {.name = "-I", .kind = OptionKind::Input, .rule = ValueRule::A, .scope = OptionScope::CommandLine},
    {.name = "--INPUT", .kind = OptionKind::Input, .rule = ValueRule::A, .scope = OptionScope::CommandLine},
    {.name = "-O", .kind = OptionKind::Output, .rule = ValueRule::A, .scope = OptionScope::CommandLine},
    {.name = "--OUTPUT", .kind = OptionKind::Output, .rule = ValueRule::A, .scope = OptionScope::CommandLine},
    {.name = "-C", .kind = OptionKind::Conversion, .rule = ValueRule::A, .scope = OptionScope::CommandLine},
    {.name = "--CONVERSION", .kind = OptionKind::Conversion, .rule = ValueRule::A, .scope = OptionScope::CommandLine},
    {.name = "--PROFILE", .kind = OptionKind::Profile, .rule = ValueRule::B, .scope = OptionScope::CommandLine},
    {.name = "-D", .kind = OptionKind::Debug, .scope = OptionScope::CommandLine},
    {.name = "--DEBUG", .kind = OptionKind::Debug, .scope = OptionScope::CommandLine},
    {.name = "-Q", .kind = OptionKind::Quiet, .scope = OptionScope::CommandLine},
    {.name = "--QUIET", .kind = OptionKind::Quiet, .scope = OptionScope::CommandLine},
    {.name = "-P", .kind = OptionKind::Pause, .scope = OptionScope::CommandLine},
    {.name = "--PAUSE", .kind = OptionKind::Pause, .scope = OptionScope::CommandLine},
    {.name = "--WINDOW", .kind = OptionKind::Window, .scope = OptionScope::CommandLine},
    {.name = "--DDS-LOAD-AS", .kind = OptionKind::Keyword, .rule = ValueRule::B, .group = "Input", .key = "DDS Load As", .keywordTable = ChannelOrder},
    {.name = "--GIF-FRAME-LOADING", .kind = OptionKind::Keyword, .rule = ValueRule::B, .group = "Input", .key = "GIF Frame Loading", .keywordTable = FrameSelection},
    {.name = "--ICO-FRAME-LOADING", .kind = OptionKind::Keyword, .rule = ValueRule::B, .group = "Input", .key = "ICO Frame Loading", .keywordTable = FrameSelection},
    {.name = "--TIFF-FRAME-LOADING", .kind = OptionKind::Keyword, .rule = ValueRule::B, .group = "Input", .key = "TIFF Frame Loading", .keywordTable = FrameSelection},
    {.name = "--RAW-LOAD-AS", .kind = OptionKind::Keyword, .rule = ValueRule::B, .group = "Input", .key = "RAW Load As", .keywordTable = RawLoadMode},
    {.name = "--RAW-HEADER-SIZE", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Input", .key = "RAW Header Size"},
    {.name = "--RAW-WIDTH", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Input", .key = "RAW Image Width"},
    {.name = "--RAW-HEIGHT", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Input", .key = "RAW Image Height"},
    {.name = "--RAW-TONE-MAPPING", .kind = OptionKind::Keyword, .rule = ValueRule::B, .group = "Input", .key = "RAW Tone Mapping", .keywordTable = ToneMapping},
    {.name = "--BMP-BPP", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Output", .key = "BMP BPP"},
    {.name = "--DDS-BPP", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Output", .key = "DDS BPP", .badValue = "Invalid dds-bpp value"},
    {.name = "--EXR-BPP", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Output", .key = "EXR BPP"},
    {.name = "--GIF-BPP", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Output", .key = "GIF BPP"},
    {.name = "--HDR-BPP", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Output", .key = "HDR BPP"},
    {.name = "--ICO-BPP", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Output", .key = "ICO BPP"},
    {.name = "--J2K-BPP", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Output", .key = "J2K BPP"},
    {.name = "--JNG-BPP", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Output", .key = "JNG BPP"},
    {.name = "--JP2-BPP", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Output", .key = "JP2 BPP"},
    {.name = "--JPG-BPP", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Output", .key = "JPG BPP"},
    {.name = "--JXR-BPP", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Output", .key = "JXR BPP"},
    {.name = "--PBM-BPP", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Output", .key = "PBM BPP"},
    {.name = "--PCX-BPP", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Output", .key = "PCX BPP"},
    {.name = "--PFM-BPP", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Output", .key = "PFM BPP"},
    {.name = "--PGM-BPP", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Output", .key = "PGM BPP"},
    {.name = "--PNG-BPP", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Output", .key = "PNG BPP"},
    {.name = "--PPM-BPP", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Output", .key = "PPM BPP"},
    {.name = "--PSD-BPP", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Output", .key = "PSD BPP"},
    {.name = "--TGA-BPP", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Output", .key = "TGA BPP"},
    {.name = "--TIFF-BPP", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Output", .key = "TIFF BPP"},
    {.name = "--WBMP-BPP", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Output", .key = "WBMP BPP"},
    {.name = "--WEBP-BPP", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Output", .key = "WEBP BPP"},
    {.name = "--XPM-BPP", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Output", .key = "XPM BPP"},
    {.name = "--DDS-FORMAT", .kind = OptionKind::Keyword, .rule = ValueRule::B, .group = "Output", .key = "DDS Format", .keywordTable = DdsFormat, .strict = true},
    {.name = "--DDS-QUALITY", .kind = OptionKind::Keyword, .rule = ValueRule::B, .group = "Output", .key = "DDS Quality", .keywordTable = DdsQuality, .strict = true},
    {.name = "--DDS-COLOR-SPACE", .kind = OptionKind::Keyword, .rule = ValueRule::B, .group = "Output", .key = "DDS Color Space", .keywordTable = DdsColorSpace, .strict = true},
    {.name = "--DDS-HEADER", .kind = OptionKind::Keyword, .rule = ValueRule::B, .group = "Output", .key = "DDS Header", .keywordTable = DdsHeader, .strict = true},
    {.name = "--MIPMAP-FILTER", .kind = OptionKind::Keyword, .rule = ValueRule::B, .group = "Output", .key = "Mipmap Filter", .keywordTable = MipmapFilter, .strict = true},
    {.name = "--MIPMAP-ALPHA", .kind = OptionKind::Flag, .group = "Output", .key = "Mipmap Alpha", .strict = true},
    {.name = "--ALPHA-COVERAGE", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Output", .key = "Alpha Coverage", .strict = true},
    {.name = "--NORMAL-MAP", .kind = OptionKind::Flag, .group = "Output", .key = "Normal Map", .strict = true},
    {.name = "--MIPMAP-LEVELS", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Output", .key = "Mipmap Levels", .strict = true},
    {.name = "--MIPMAP-MIN-SIZE", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Output", .key = "Mipmap Min Size", .strict = true},
    {.name = "--BMP-COMPRESSION", .kind = OptionKind::Keyword, .rule = ValueRule::B, .group = "Output", .key = "BMP Compression", .keywordTable = Compression},
    {.name = "--BMP-COLOR-TABLE", .kind = OptionKind::Keyword, .rule = ValueRule::B, .group = "Output", .key = "BMP Color Table", .keywordTable = ColorTable},
    {.name = "--EXR-COMPRESSION", .kind = OptionKind::Keyword, .rule = ValueRule::B, .group = "Output", .key = "EXR Compression", .keywordTable = Compression},
    {.name = "--JPG-QUALITY", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Output", .key = "JPG Quality"},
    {.name = "--JPG-CHROMA", .kind = OptionKind::Keyword, .rule = ValueRule::B, .group = "Output", .key = "JPG Chroma", .keywordTable = ChromaSubsampling},
    {.name = "--JPG-SAVE-AS", .kind = OptionKind::Keyword, .rule = ValueRule::B, .group = "Output", .key = "JPG Save As", .keywordTable = JpegEncoding},
    {.name = "--PNG-COMPRESSION", .kind = OptionKind::Keyword, .rule = ValueRule::B, .group = "Output", .key = "PNG Compression", .keywordTable = Compression},
    {.name = "--PNG-INTERLACED", .kind = OptionKind::Flag, .group = "Output", .key = "PNG Interlaced"},
    {.name = "--TGA-COMPRESSION", .kind = OptionKind::Keyword, .rule = ValueRule::B, .group = "Output", .key = "TGA Compression", .keywordTable = Compression},
    {.name = "--TIFF-COMPRESSION", .kind = OptionKind::Keyword, .rule = ValueRule::B, .group = "Output", .key = "TIFF Compression", .keywordTable = Compression},
    {.name = "--TIFF-COLOR-MODEL", .kind = OptionKind::Keyword, .rule = ValueRule::B, .group = "Output", .key = "TIFF Color Model", .keywordTable = ColorModel},
    {.name = "--ROTATION-TYPE", .kind = OptionKind::Keyword, .rule = ValueRule::B, .group = "Transform", .key = "Image Rotation Type", .keywordTable = RotationType},
    {.name = "--ROTATION", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Transform", .key = "Image Rotation", .alsoGroup = "Transform", .alsoKey = "Do Image Rotation"},
    {.name = "--ROTATION-BACK-COLOR", .kind = OptionKind::Text, .rule = ValueRule::B, .group = "Transform", .key = "Image Rotation Back Color"},
    {.name = "--WIDTH", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Transform", .key = "Image Width", .alsoGroup = "Transform", .alsoKey = "Do Image Resize", .badValue = "Invalid width value"},
    {.name = "--WIDTH-UNIT", .kind = OptionKind::Keyword, .rule = ValueRule::B, .group = "Transform", .key = "Image Width Unit", .keywordTable = SizeUnit},
    {.name = "--HEIGHT", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Transform", .key = "Image Height", .alsoGroup = "Transform", .alsoKey = "Do Image Resize", .badValue = "Invalid height value"},
    {.name = "--HEIGHT-UNIT", .kind = OptionKind::Keyword, .rule = ValueRule::B, .group = "Transform", .key = "Image Height Unit", .keywordTable = SizeUnit},
    {.name = "--KEEP-ASPECT-RATIO", .kind = OptionKind::Flag, .group = "Transform", .key = "Keep Aspect Ratio"},
    {.name = "--RESIZE-TYPE", .kind = OptionKind::Keyword, .rule = ValueRule::B, .group = "Transform", .key = "Image Resize Type", .keywordTable = ResizeScope},
    {.name = "--RESIZE-ALGORITHM", .kind = OptionKind::Keyword, .rule = ValueRule::B, .group = "Transform", .key = "Image Resize Algorithm", .keywordTable = ResizeFilter},
    {.name = "--FLIP-HORIZONTAL", .kind = OptionKind::Flag, .group = "Transform", .key = "Do Image Flip Horizontal"},
    {.name = "--FLIP-VERTICAL", .kind = OptionKind::Flag, .group = "Transform", .key = "Do Image Flip Vertical"},
    {.name = "--BRIGHTNESS", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Adjustment", .key = "Image Brightness", .alsoGroup = "Adjustment", .alsoKey = "Do Image Color Correction", .badValue = "Invalid brightness value"},
    {.name = "--CONTRAST", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Adjustment", .key = "Image Contrast", .alsoGroup = "Adjustment", .alsoKey = "Do Image Color Correction", .badValue = "Invalid contrast value"},
    {.name = "--GAMMA", .kind = OptionKind::Real, .rule = ValueRule::B, .group = "Adjustment", .key = "Image Gamma", .alsoGroup = "Adjustment", .alsoKey = "Do Image Color Correction"},
    {.name = "--INVERT", .kind = OptionKind::Flag, .group = "Adjustment", .key = "Image Invert", .alsoGroup = "Adjustment", .alsoKey = "Do Image Color Correction"},
    {.name = "--GREYSCALE", .kind = OptionKind::Flag, .group = "Adjustment", .key = "Do Image Greyscale"},
    {.name = "--THRESHOLD", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Adjustment", .key = "Image Threshold", .alsoGroup = "Adjustment", .alsoKey = "Do Image Threshold"},
    {.name = "--FR-SOLID-LEFT", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Frame", .key = "Solid Left", .alsoGroup = "Frame", .alsoKey = "Do Frame"},
    {.name = "--FR-SOLID-RIGHT", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Frame", .key = "Solid Right", .alsoGroup = "Frame", .alsoKey = "Do Frame"},
    {.name = "--FR-SOLID-TOP", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Frame", .key = "Solid Top", .alsoGroup = "Frame", .alsoKey = "Do Frame"},
    {.name = "--FR-SOLID-BOTTOM", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Frame", .key = "Solid Bottom", .alsoGroup = "Frame", .alsoKey = "Do Frame"},
    {.name = "--FR-SOLID-LEFT-COLOR", .kind = OptionKind::Text, .rule = ValueRule::B, .group = "Frame", .key = "Solid Left Color"},
    {.name = "--FR-SOLID-RIGHT-COLOR", .kind = OptionKind::Text, .rule = ValueRule::B, .group = "Frame", .key = "Solid Right Color"},
    {.name = "--FR-SOLID-TOP-COLOR", .kind = OptionKind::Text, .rule = ValueRule::B, .group = "Frame", .key = "Solid Top Color"},
    {.name = "--FR-SOLID-BOTTOM-COLOR", .kind = OptionKind::Text, .rule = ValueRule::B, .group = "Frame", .key = "Solid Bottom Color"},
    {.name = "--FR-SOLID-OPACITY", .kind = OptionKind::Integer, .rule = ValueRule::B, .scope = OptionScope::CommandLine, .group = "Frame", .key = "Solid Opacity"},
    {.name = "--WM-SOLID-OPACITY", .kind = OptionKind::Integer, .rule = ValueRule::B, .scope = OptionScope::Profile, .group = "Frame", .key = "Solid Opacity"},
    {.name = "--WM-TEXT", .kind = OptionKind::Text, .rule = ValueRule::B, .group = "Watermark", .key = "Text", .alsoGroup = "Watermark", .alsoKey = "Do Watermark"},
    {.name = "--WM-FONT", .kind = OptionKind::Text, .rule = ValueRule::B, .group = "Watermark", .key = "Font"},
    {.name = "--WM-FONT-SIZE", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Watermark", .key = "Font Size"},
    {.name = "--WM-FONT-LEADING", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Watermark", .key = "Font Leading"},
    {.name = "--WM-FONT-COLOR", .kind = OptionKind::Text, .rule = ValueRule::B, .group = "Watermark", .key = "Font Color"},
    {.name = "--WM-FONT-STYLE", .kind = OptionKind::Keyword, .rule = ValueRule::B, .group = "Watermark", .key = "Font Style", .keywordTable = FontStyle},
    {.name = "--WM-FONT-EFFECT", .kind = OptionKind::Keyword, .rule = ValueRule::B, .group = "Watermark", .key = "Font Effect", .keywordTable = FontEffect},
    {.name = "--WM-TEXT-ANTIALIASING", .kind = OptionKind::Flag, .group = "Watermark", .key = "Text Antialiasing"},
    {.name = "--WM-TEXT-ALIGNMENT", .kind = OptionKind::Keyword, .rule = ValueRule::B, .group = "Watermark", .key = "Text Alignment", .keywordTable = TextAlignment},
    {.name = "--WM-TEXT-PADDING", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Watermark", .key = "Text Padding"},
    {.name = "--WM-TEXT-OPACITY", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Watermark", .key = "Text Opacity"},
    {.name = "--WM-BACK-COLOR", .kind = OptionKind::Text, .rule = ValueRule::B, .group = "Watermark", .key = "Back Color"},
    {.name = "--WM-BACK-OPACITY", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Watermark", .key = "Back Opacity"},
    {.name = "--WM-TEXT-BOUNDARY", .kind = OptionKind::Keyword, .rule = ValueRule::B, .group = "Watermark", .key = "Text Boundary", .keywordTable = Boundary},
    {.name = "--WM-TEXT-POSITION", .kind = OptionKind::Keyword, .rule = ValueRule::B, .group = "Watermark", .key = "Text Position", .keywordTable = Position},
    {.name = "--WM-TEXT-X-OFFSET", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Watermark", .key = "Text X Offset"},
    {.name = "--WM-TEXT-Y-OFFSET", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Watermark", .key = "Text Y Offset"},
    {.name = "--WM-TEXT-ROTATION", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Watermark", .key = "Text Rotation"},
    {.name = "--WM-TEXT-SIZE", .kind = OptionKind::Keyword, .rule = ValueRule::B, .group = "Watermark", .key = "Text Size", .keywordTable = SizeMode},
    {.name = "--WM-IMAGE", .kind = OptionKind::Text, .rule = ValueRule::B, .group = "Watermark", .key = "Image", .alsoGroup = "Watermark", .alsoKey = "Do Watermark", .alsoValue = 2},
    {.name = "--WM-IMAGE-GREYSCALE", .kind = OptionKind::Flag, .group = "Watermark", .key = "Image Greyscale"},
    {.name = "--WM-IMAGE-OPACITY", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Watermark", .key = "Image Opacity"},
    {.name = "--WM-IMAGE-BOUNDARY", .kind = OptionKind::Keyword, .rule = ValueRule::B, .group = "Watermark", .key = "Image Boundary", .keywordTable = Boundary},
    {.name = "--WM-IMAGE-POSITION", .kind = OptionKind::Keyword, .rule = ValueRule::B, .group = "Watermark", .key = "Image Position", .keywordTable = Position},
    {.name = "--WM-IMAGE-X-OFFSET", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Watermark", .key = "Image X Offset"},
    {.name = "--WM-IMAGE-Y-OFFSET", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Watermark", .key = "Image Y Offset"},
    {.name = "--WM-IMAGE-ROTATION", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Watermark", .key = "Image Rotation"},
    {.name = "--WM-IMAGE-SIZE", .kind = OptionKind::Keyword, .rule = ValueRule::B, .group = "Watermark", .key = "Image Size", .keywordTable = SizeMode},
    {.name = "--FILENAME-MASK", .kind = OptionKind::Text, .rule = ValueRule::B, .group = "Advanced", .key = "Filename Mask", .profileStripsQuotes = true},
    {.name = "--FILE-TIMESTAMP", .kind = OptionKind::Keyword, .rule = ValueRule::B, .group = "Advanced", .key = "File Timestamp", .keywordTable = TimestampMode},
    {.name = "--FILE-TIMESTAMP-CUSTOM", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Advanced", .key = "Custom Timestamp"},
    {.name = "--NO-SUBFOLDERS", .kind = OptionKind::Flag, .group = "Advanced", .key = "Keep Subfolders", .flagValue = 0},
    {.name = "--MAX-PIXELS", .kind = OptionKind::Integer, .rule = ValueRule::B, .group = "Advanced", .key = "Max Pixels", .strict = true},
};

// A row that takes a value names its rule; one that takes none leaves it out.
constexpr bool RulesMatchKinds()
{
    // Evaluated at compile time over the whole table, so a row whose kind and rule disagree stops
    // the build and is not met at run time.
    for (const OptionRow& row : kOptions) {
        // A new kind that takes no value has to be added to this list, or its rows, which leave
        // the rule out, fail the assertion.
        const bool takesNothing = row.kind == OptionKind::Flag || row.kind == OptionKind::Debug ||
                                  row.kind == OptionKind::Quiet || row.kind == OptionKind::Pause ||
                                  row.kind == OptionKind::Window;
        // Catches both mistakes: a --QUIET row with a rule as well as a --WIDTH row without one.
        if (takesNothing != (row.rule == ValueRule::None)) return false;
    }
    return true;
}
// Flag rows leave the rule out and still pass, so the check relies on OptionRow's default rule
// being None. Changing that default breaks the build here.
static_assert(RulesMatchKinds(), "an option row that takes a value lacks its value rule");

// A row marked Both fits either place; a row for one place fits that place alone. Asking for Both
// as the place finds just the rows marked Both.
bool InScope(const OptionRow& row, OptionScope where)
{
    return row.scope == OptionScope::Both || row.scope == where;
}

}  // namespace

// The span views the static table, so it stays valid for the whole run and there is nothing to
// free.
std::span<const OptionRow> OptionTable()
{
    return kOptions;
}

// The caller has to upper-case the name first: --width finds nothing, --WIDTH finds its row. The
// scope is part of the lookup, so --WM-SOLID-OPACITY is found in a profile and is unknown on the
// command line. Returns a pointer into the static table, or null when no row fits.
const OptionRow* FindOption(const QString& upperName, OptionScope where)
{
    // The first match wins, so a name entered twice for the same scope would hide its later row.
    for (const OptionRow& row : kOptions) {
        if (InScope(row, where) && upperName == QLatin1String(row.name)) return &row;
    }
    return nullptr;
}

// Reads optional spaces and tabs, a sign, a base prefix and digits: -$1F gives -31, %101 gives 5
// and +42 gives 42. The sign comes before the prefix, so $-5 has no digits. Without whole, reading
// stops at the first character that is not a digit of the base: 12px gives 12, and an empty value
// or xyz gives 0. With whole, there must be at least one digit and nothing but spaces or tabs
// after the last. A number outside the 32-bit range gives nullopt in both modes.
std::optional<int32_t> ParseOptionInteger(const QString& value, bool whole)
{
    qsizetype i = 0;
    const qsizetype n = value.size();
    while (i < n && (value[i] == u' ' || value[i] == u'\t')) ++i;
    bool negative = false;
    // The index moves past either sign, but a plus leaves negative false.
    if (i < n && (value[i] == u'+' || value[i] == u'-')) negative = value[i++] == u'-';
    unsigned base = 10;
    if (i < n && value[i] == u'$') { base = 16; ++i; }
    else if (i < n && value[i] == u'%') { base = 2; ++i; }
    // Remembered so that whole can tell a value with no digits from a value of 0.
    const qsizetype firstDigit = i;
    // Past 2^31 no 32-bit setting holds it; the digits are still read to their end.
    constexpr uint64_t kBeyond = (uint64_t{1} << 31) + 1;
    // Kept without its sign in 64 bits, since the magnitude of -2147483648 is one more than the
    // largest int32_t.
    uint64_t magnitude = 0;
    for (; i < n; ++i) {
        const char16_t c = value[i].unicode();
        unsigned digit;
        if (c >= u'0' && c <= u'9') digit = c - u'0';
        else if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F') digit = c - u'A' + 10;
        else break;
        // Letters are decoded whatever the base and sorted out here: A is 10, which fits base 16
        // but ends a decimal number, just as a 2 ends a binary one.
        if (digit >= base) break;
        // Capping at each digit keeps the product from overflowing: it is at most 2147483649 * 16
        // + 15, far inside 64 bits. Once at the cap the magnitude stays there however many digits
        // follow, and both the cap and its negative fail the range test below.
        magnitude = std::min(magnitude * base + digit, kBeyond);
    }
    // The value has to be used up: a 4 followed by spaces passes, while 4x and a bare sign do not.
    if (whole) {
        if (i == firstDigit) return std::nullopt;
        while (i < n && (value[i] == u' ' || value[i] == u'\t')) ++i;
        if (i != n) return std::nullopt;
    }
    const int64_t number = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    // The range is lopsided: -2147483648 passes while 2147483648 is refused. 4294967296 was capped
    // to 2147483649 on the way and is refused too, so it can't wrap round to 0.
    if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(number);
}

// Has no way to report a failure: text that does not start like a number gives 0, and reading
// stops at the first character that does not belong, so 1.5x gives 1.5 and 1,5 gives 1. Callers
// that care about the range must test the result.
float ParseOptionReal(const QString& value)
{
    if (value.compare(QLatin1String("+Infinity"), Qt::CaseInsensitive) == 0) return std::numeric_limits<float>::infinity();
    if (value.compare(QLatin1String("-Infinity"), Qt::CaseInsensitive) == 0) return -std::numeric_limits<float>::infinity();
    // NaN is handed on as a value, so a range test on the result has to be written so that NaN
    // fails, as the gamma check in the console driver is.
    if (value.compare(QLatin1String("NaN"), Qt::CaseInsensitive) == 0) return std::numeric_limits<float>::quiet_NaN();
    // The copy must live to the end of the function, because p and end point into it.
    const QByteArray bytes = value.toLatin1();
    const char* p = bytes.constData();
    const char* end = p + bytes.size();
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')) ++p;
    bool negative = false;
    // from_chars accepts no leading plus, so the sign is taken off here and put back at the
    // return.
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    float result = 0.0f;
    // from_chars never looks at the locale, so "." is always the decimal point.
    const auto parsed = std::from_chars(p, end, result, std::chars_format::general);
    // from_chars gives the same error for a value too large and for one too small for a float, so
    // the text is read again as a double to tell them apart. 1e39 gives a probe of 1e39 and keeps
    // the infinity; 1e-50 gives a probe below 1 and ends as 0.
    if (parsed.ec == std::errc::result_out_of_range) {
        result = std::numeric_limits<float>::infinity();
        // A value too small to represent reads as zero.
        double probe = 0.0;
        std::from_chars(p, end, probe, std::chars_format::general);
        if (std::fabs(probe) < 1.0) result = 0.0f;
    } else if (parsed.ec != std::errc()) {
        // Reached when no number could be read at all, as with an empty value or a word such as
        // abc.
        result = 0.0f;
    }
    // The sign covers the out-of-range results too: -1e39 gives minus infinity.
    return negative ? -result : result;
}

namespace {

// Builds the message for a value that cannot be used. --MIPMAP-LEVELS with the value x gives:
// Invalid --mipmap-levels value 'x' (a whole number from -2147483648 to 2147483647).
QString Refusal(const OptionRow& row, const QString& value, const QString& takes)
{
    // The three parts go in through a single arg call, so a %1 inside the user's value is not
    // taken for a place marker.
    return QStringLiteral("Invalid %1 value '%2' (%3)").arg(QString::fromLatin1(row.name).toLower(), value, takes);
}

// A flag of ours says on or off; nothing after it is on.
std::optional<bool> FlagState(const QString& value)
{
    // Blanks and letter case do not matter: Yes counts as yes, and a value of spaces alone becomes
    // the empty word, which is on.
    const QString word = value.trimmed().toLower();
    for (const char* on : {"", "1", "yes", "true", "on"})
        if (word == QLatin1String(on)) return true;
    for (const char* off : {"0", "no", "false", "off"})
        if (word == QLatin1String(off)) return false;
    // A word in neither list is not read as off; ApplyOptionValue turns this answer into a
    // refusal.
    return std::nullopt;
}

}  // namespace

// Returns an empty string on success and the error text otherwise. A refusal returns before
// anything is written, so neither the setting nor the switch that goes with it changes. For
// example --WIDTH 640 stores 640 in Image Width and then sets Do Image Resize, while --WIDTH
// 99999999999 returns Invalid width value and leaves both as they were.
QString ApplyOptionValue(const OptionRow& row, const QString& value, AppSettings& s)
{
    // Null for a row without a key and for a key that no setting has; the value is then not looked
    // at.
    const SettingRow* target = row.key ? FindSetting(QLatin1String(row.group), QLatin1String(row.key)) : nullptr;
    if (target) {
        switch (row.kind) {
        case OptionKind::Integer: {
            // strict decides whether the whole value has to be a number: --PNG-BPP 24x stores 24,
            // while --MIPMAP-LEVELS 4x is refused.
            const std::optional<int32_t> number = ParseOptionInteger(value, row.strict);
            if (!number) {
                // A row's own wording takes the place of the built message. For --DDS-BPP it is
                // the same text that the console driver gives when the depth does not suit the
                // format.
                if (row.badValue) return QLatin1String(row.badValue);
                return Refusal(row, value, QStringLiteral("a whole number from %1 to %2")
                                               .arg(std::numeric_limits<int32_t>::min())
                                               .arg(std::numeric_limits<int32_t>::max()));
            }
            SetSettingNumber(s, *target, *number);
            break;
        }
        case OptionKind::Real:
            // Nothing is refused at this point: --GAMMA abc stores 0 and sets the colour
            // correction switch, and the range check in CheckSettings then turns the run down.
            SetSettingFloat(s, *target, ParseOptionReal(value));
            break;
        case OptionKind::Keyword: {
            // A negative code means that the row's keyword table does not have the word.
            const int code = KeywordCode(row.keywordTable, value.trimmed());
            if (code < 0 && row.strict)
                return Refusal(row, value, QStringLiteral("one of: ") + KeywordsOf(row.keywordTable).join(QLatin1String(", ")));
            // An unknown word on a row that is not strict is stored as code 0, so no negative code
            // reaches the setting.
            SetSettingNumber(s, *target, std::max(code, 0));
            break;
        }
        // Stored as it came, with its blanks and quotes: profileStripsQuotes is not looked at
        // here, so any quotes that should go must be gone before the call.
        case OptionKind::Text:
            SetSettingText(s, *target, value);
            break;
        case OptionKind::Flag: {
            // The older flags are set by their name whatever follows it.
            const std::optional<bool> on = row.strict ? FlagState(value) : true;
            if (!on) return Refusal(row, value, QStringLiteral("nothing, or one of: 1, yes, true, on, 0, no, false, off"));
            // On stores the row's flagValue and off stores its logical opposite. --NO-SUBFOLDERS
            // has a flagValue of 0, so naming it stores 0 in Keep Subfolders.
            SetSettingNumber(s, *target, *on ? row.flagValue : !row.flagValue);
            break;
        }
        // The kinds not handled above have rows without a key, so target is null for them and the
        // table does not lead here.
        default:
            break;
        }
    }
    // Reached once the value has been accepted, and it does not depend on what the value was:
    // --ROTATION 0 still sets Do Image Rotation. --WM-TEXT and --WM-IMAGE both write Do Watermark,
    // so whichever is applied last decides its value.
    if (row.alsoKey) {
        if (const SettingRow* also = FindSetting(QLatin1String(row.alsoGroup), QLatin1String(row.alsoKey)))
            SetSettingNumber(s, *also, row.alsoValue);
    }
    return {};
}

}  // namespace quorvel
