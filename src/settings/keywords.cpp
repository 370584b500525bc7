/*
 * Translates between the keywords and the small integer codes of the settings, all from one
 * constant array of rows that each lookup scans from the top. KeywordCode goes from text to code
 * and KeywordValue wraps it for callers content with 0 on a miss; KeywordName goes back from code
 * to text, and KeywordsOf lists what KeywordCode accepts. Nothing here changes after start-up, so
 * the calls need no order. Row order matters, though, because where rows of a table share a code,
 * the first one supplies the name.
 */
#include "settings/keywords.h"

namespace quorvel {

namespace {

// One row per keyword, tables in number order, rows in table order.
struct KeywordRow {
    int table;
    // Must stay upper case: KeywordCode raises only the caller's text, so a lower-case letter here
    // would never match.
    const char* keyword;
    // Never negative, which leaves -1 free to mean "not found", and small enough for the uint8_t
    // of KeywordValue.
    int code;
};

// The bare table numbers are the values of KeywordTable, so renumbering that enum would detach
// these rows without a compile error.
const KeywordRow kRows[] = {
    {0, "AUTO", 0},
    {0, "BGRA", 1},
    {0, "RGBA", 2},
    {1, "AUTO", 0},
    {1, "8", 1},
    {1, "16", 2},
    {1, "24", 3},
    {1, "48HS", 4},
    {1, "48", 5},
    {2, "ALL", 0},
    {2, "FIRST", 1},
    {2, "MIDDLE", 2},
    {2, "LAST", 3},
    {2, "RANDOM", 4},
    {3, "NONE", 0},
    {3, "LINEAR", 1},
    {3, "AL", 2},
    {3, "DRR", 3},
    {3, "GD", 4},
    {4, "NONE", 0},
    {4, "RLE", 1},
    {4, "ZIP", 1},
    {4, "PIZ", 2},
    {4, "PXR24", 3},
    {4, "B44", 4},
    {4, "ZLIB1", 1},
    {4, "ZLIB6", 2},
    {4, "ZLIB9", 3},
    {4, "CCITTFAX3", 1},
    {4, "CCITTFAX4", 2},
    {4, "PACKBITS", 3},
    {4, "DEFLATE", 4},
    {4, "ADOBEDEFLATE", 5},
    {4, "LZW", 6},
    {4, "JPEG", 7},
    {4, "LOGLUV", 8},
    {5, "AUTO", 0},
    {5, "EXACT", 1},
    {6, "RGB", 0},
    {6, "CMYK", 1},
    {6, "LAB", 2},
    {7, "NONE", 0},
    {7, "LOW", 1},
    {7, "MEDIUM", 2},
    {7, "HIGH", 3},
    {8, "STANDARD", 0},
    {8, "SIMPLE", 1},
    {8, "OPTIMIZED", 2},
    {8, "PROGRESSIVE", 3},
    {9, "SIMPLE", 0},
    {9, "ADVANCED", 1},
    {10, "PIXELS", 0},
    {10, "PERCENT", 1},
    {11, "ALLIMAGES", 0},
    {11, "LARGEIMAGES", 1},
    {12, "BOX", 0},
    {12, "BILINEAR", 1},
    {12, "BSPLINE", 2},
    {12, "BICUBIC", 3},
    {12, "CATMULLROM", 4},
    {12, "LANCZOS", 5},
    {13, "NONE", 0},
    {13, "SOLID", 1},
    {14, "NONE", 0},
    {14, "TEXT", 1},
    {14, "IMAGE", 2},
    {15, "REGULAR", 0},
    {15, "BOLD", 1},
    {15, "ITALIC", 2},
    {15, "BOLDITALIC", 3},
    {16, "NONE", 0},
    {16, "UNDERLINE", 1},
    {16, "STRIKETHROUGHT", 2},
    {17, "LEFT", 0},
    {17, "CENTER", 1},
    {17, "RIGHT", 2},
    {18, "IMAGE", 0},
    {18, "FRAME", 1},
    {19, "TOPLEFT", 0},
    {19, "TOPCENTER", 1},
    {19, "TOPRIGHT", 2},
    {19, "MIDDLELEFT", 3},
    {19, "MIDDLECENTER", 4},
    {19, "MIDDLERIGHT", 5},
    {19, "BOTTOMLEFT", 6},
    {19, "BOTTOMCENTER", 7},
    {19, "BOTTOMRIGHT", 8},
    {20, "FIXED", 0},
    {21, "CURRENT", 0},
    {21, "ORIGINAL", 1},
    {21, "CUSTOM", 2},
    {.table = DdsFormat, .keyword = "DEVIL", .code = 0},
    {.table = DdsFormat, .keyword = "BC1", .code = 1},
    {.table = DdsFormat, .keyword = "BC1A", .code = 2},
    {.table = DdsFormat, .keyword = "BC2", .code = 3},
    {.table = DdsFormat, .keyword = "BC3", .code = 4},
    {.table = DdsFormat, .keyword = "BC4", .code = 5},
    {.table = DdsFormat, .keyword = "BC5", .code = 6},
    {.table = DdsFormat, .keyword = "BC7", .code = 7},
    {.table = DdsFormat, .keyword = "RGBA8", .code = 8},
    {.table = DdsFormat, .keyword = "AUTO", .code = 9},
    {.table = DdsQuality, .keyword = "FAST", .code = 0},
    {.table = DdsQuality, .keyword = "NORMAL", .code = 1},
    {.table = DdsQuality, .keyword = "BEST", .code = 2},
    {.table = DdsColorSpace, .keyword = "SRGB", .code = 0},
    {.table = DdsColorSpace, .keyword = "LINEAR", .code = 1},
    {.table = DdsHeader, .keyword = "AUTO", .code = 0},
    {.table = DdsHeader, .keyword = "DX10", .code = 1},
    {.table = MipmapFilter, .keyword = "DEVIL", .code = 0},
    {.table = MipmapFilter, .keyword = "BOX", .code = 1},
    {.table = MipmapFilter, .keyword = "TRIANGLE", .code = 2},
    {.table = MipmapFilter, .keyword = "KAISER", .code = 3},
};

// Tables with no keyword-to-code direction.
bool HasValueDirection(int table)
{
    return table != FrameType && table != WatermarkType;
}

}  // namespace

uint8_t KeywordValue(int table, const QString& text)
{
    const int code = KeywordCode(table, text);
    // A miss and a real code 0 look the same here; a caller that must reject unknown words needs
    // KeywordCode. For a name-only table the result is 0 for every text, "SOLID" included.
    return code < 0 ? 0 : static_cast<uint8_t>(code);
}

int KeywordCode(int table, const QString& text)
{
    if (table < 0 || table >= KeywordTableCount || !HasValueDirection(table)) return -1;
    const QString upper = text.toUpper();
    for (const KeywordRow& row : kRows) {
        // The whole word must match, so "BC1" does not stop at "BC1A" and a stray blank is a miss.
        if (row.table == table && upper == QLatin1String(row.keyword)) return row.code;
    }
    return -1;
}

QString KeywordName(int table, int code)
{
    if (table < 0 || table >= KeywordTableCount) return {};
    for (const KeywordRow& row : kRows) {
        // In Compression, code 1 belongs to RLE, ZIP, ZLIB1 and CCITTFAX3, and the first row wins:
        // "zip" gives 1, but 1 gives back "rle".
        if (row.table == table && row.code == code) return QString::fromLatin1(row.keyword).toLower();
    }
    return {};
}

}  // namespace quorvel

namespace quorvel {

QStringList KeywordsOf(int table)
{
    QStringList words;
    if (table < 0 || table >= KeywordTableCount || !HasValueDirection(table)) return words;
    for (const KeywordRow& row : kRows) {
        // Keywords with a shared code are all listed, so a position is not a code: in Compression
        // "zip" stands at index 2 with code 1.
        if (row.table == table) words << QString::fromLatin1(row.keyword).toLower();
    }
    return words;
}

}  // namespace quorvel
