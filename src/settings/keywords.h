#pragma once
// The keyword tables that name setting values on the command line, in
// profile files and in the debug dump.

#include <QString>
#include <QStringList>
#include <cstdint>

namespace quorvel {

enum KeywordTable : int {
    ChannelOrder = 0,
    RawLoadMode = 1,
    FrameSelection = 2,
    ToneMapping = 3,
    Compression = 4,
    ColorTable = 5,
    ColorModel = 6,
    ChromaSubsampling = 7,
    JpegEncoding = 8,
    RotationType = 9,
    SizeUnit = 10,
    ResizeScope = 11,
    ResizeFilter = 12,
    FrameType = 13,      // name direction only
    WatermarkType = 14,  // name direction only
    FontStyle = 15,
    FontEffect = 16,
    TextAlignment = 17,
    Boundary = 18,
    Position = 19,
    SizeMode = 20,
    TimestampMode = 21,
    DdsFormat = 22,
    DdsQuality = 23,
    DdsColorSpace = 24,
    DdsHeader = 25,
    MipmapFilter = 26,
    KeywordTableCount = 27,
};

// Code of the keyword (0 when the table lacks it); callers trim the text first.
uint8_t KeywordValue(int table, const QString& text);
// The same lookup, but -1 when the table lacks the keyword.
int KeywordCode(int table, const QString& text);
// Lower-case keyword of the first row with the code, or empty.
QString KeywordName(int table, int code);
// Every keyword the table accepts, lower case, in row order (empty for the
// name-only tables).
QStringList KeywordsOf(int table);

}  // namespace quorvel
