/*
 * Checks the tables that turn the keywords of the settings into small numeric codes and back.
 * KeywordValue goes from word to code, KeywordName from code to word, and KeywordsOf lists the
 * words that can be read. The two directions do not mirror each other: several words may share a
 * code, and some tables serve only to give names. The last test ties the named constants the code
 * compares with to the same tables, so a change to one side alone shows up here.
 */
#include "settings/choices.h"
#include "settings/keywords.h"

#include <gtest/gtest.h>

using namespace quorvel;

// The table is a plain int so that numbers outside the valid range, such as -1 and
// KeywordTableCount, can be tried as well.
struct ValueCase {
    int table;
    const char* text;
    int code;
};

TEST(KeywordValue, LooksUpWordsInTheirTable)
{
    // The whole word must match, in either case: "48" is 5 though "48HS" is 4, and "RANDOMLY" is
    // not found. Unknown words and unknown tables give 0, which is also the code of real words
    // such as "devil", so a caller cannot tell a miss from that choice. Words belong to their
    // table: "lanczos" is 5 as a resize filter but unknown as a mipmap filter. "SOLID" and "IMAGE"
    // give 0 because those tables are not read in this direction.
    const ValueCase cases[] = {
        {FrameSelection, "random", 4}, {FrameSelection, "Random", 4}, {FrameSelection, "RANDOMLY", 0},
        {RawLoadMode, "48HS", 4},      {RawLoadMode, "48", 5},        {RawLoadMode, "48hs", 4},
        {Compression, "ZLIB9", 3},     {Compression, "lzw", 6},       {Compression, "zip", 1},
        {SizeMode, "FIXED", 0},        {SizeMode, "other", 0},        {FrameType, "SOLID", 0},
        {WatermarkType, "IMAGE", 0},   {ResizeFilter, "lanczos", 5},  {ChannelOrder, "bgra", 1},
        {ChannelOrder, "xyz", 0},      {Position, "BOTTOMRIGHT", 8},  {FontEffect, "strikethrought", 2},
        {TimestampMode, "original", 1}, {-1, "AUTO", 0},              {KeywordTableCount, "AUTO", 0},
        {DdsFormat, "bc7", 7},          {DdsFormat, "Bc1a", 2},        {DdsFormat, "auto", 9},
        {DdsFormat, "DEVIL", 0},        {DdsFormat, "rgba8", 8},       {DdsQuality, "BEST", 2},
        {DdsQuality, "normal", 1},      {DdsColorSpace, "linear", 1},  {DdsHeader, "Dx10", 1},
        {MipmapFilter, "kaiser", 3},    {MipmapFilter, "Box", 1},      {MipmapFilter, "TRIANGLE", 2},
        {MipmapFilter, "devil", 0},     {MipmapFilter, "lanczos", 0},
    };
    for (const ValueCase& c : cases)
        EXPECT_EQ(KeywordValue(c.table, QString::fromLatin1(c.text)), c.code) << c.table << " " << c.text;
}

struct NameCase {
    int table;
    int code;
    const char* name;
};

TEST(KeywordName, GivesTheFirstRowInLowerCase)
{
    // Where words share a code, the first row gives the name: "zlib9" reads as 3, but 3 is named
    // "pxr24". A word may therefore come back as another one after a round trip. A code without a
    // row, such as Compression 9, and a table outside the range give an empty string.
    const NameCase cases[] = {
        {Compression, 1, "rle"},      {Compression, 2, "piz"},       {Compression, 3, "pxr24"},
        {Compression, 4, "b44"},      {Compression, 5, "adobedeflate"}, {Compression, 6, "lzw"},
        {Compression, 7, "jpeg"},     {Compression, 8, "logluv"},    {Compression, 9, ""},
        {SizeMode, 1, ""},            {FrameType, 1, "solid"},       {WatermarkType, 2, "image"},
        {Position, 9, ""},            {ResizeFilter, 3, "bicubic"},  {TimestampMode, 2, "custom"},
        {-1, 0, ""},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(KeywordName(c.table, c.code), QString::fromLatin1(c.name)) << c.table << " " << c.code;
}

TEST(KeywordsOf, ListsEveryAcceptedWord)
{
    const QStringList compression = KeywordsOf(Compression);
    // There are more words than codes, since several of them stand for the same code. A new
    // keyword in this table changes the number.
    EXPECT_EQ(compression.size(), 17);
    EXPECT_TRUE(compression.contains(QStringLiteral("zip")));
    EXPECT_TRUE(compression.contains(QStringLiteral("zlib9")));
    EXPECT_EQ(KeywordsOf(Position).first(), QStringLiteral("topleft"));
    EXPECT_TRUE(KeywordsOf(FrameType).isEmpty());  // name direction only
    // A table number past the end gives an empty list, so callers can loop over the result without
    // a check.
    EXPECT_TRUE(KeywordsOf(99).isEmpty());
    // Each listed word reads back to a code that has a name in its table.
    for (int table = 0; table < KeywordTableCount; ++table) {
        // Only the existence of a name is asked for, not the same word, because words may share a
        // code. Tables without readable words pass through this loop untouched.
        for (const QString& word : KeywordsOf(table))
            EXPECT_FALSE(KeywordName(table, KeywordValue(table, word)).isEmpty()) << table << " " << word.toStdString();
    }
}

// The names the code compares settings with are the codes of their keywords.
TEST(SettingChoices, NameTheCodesOfTheirKeywords)
{
    // The constants are stored as int, so constants of different choices fit into one list. The
    // order of the rows has no meaning; each one stands for itself.
    struct Case { int table; int code; const char* name; };
    const Case cases[] = {
        {FrameType, FrameNone, "none"},
        {FrameType, FrameSolid, "solid"},
        {WatermarkType, WatermarkNone, "none"},
        {WatermarkType, WatermarkText, "text"},
        {WatermarkType, WatermarkPicture, "image"},
        {TimestampMode, TimestampCurrent, "current"},
        {TimestampMode, TimestampOriginal, "original"},
        {TimestampMode, TimestampCustom, "custom"},
        {RotationType, RotationSimple, "simple"},
        {RotationType, RotationAdvanced, "advanced"},
        {ResizeScope, ResizeAllImages, "allimages"},
        {ResizeScope, ResizeLargeImages, "largeimages"},
        {SizeUnit, UnitPixels, "pixels"},
        {SizeUnit, UnitPercent, "percent"},
        {ResizeFilter, FilterBox, "box"},
        {ResizeFilter, FilterBilinear, "bilinear"},
        {ResizeFilter, FilterBSpline, "bspline"},
        {ResizeFilter, FilterBicubic, "bicubic"},
        {ResizeFilter, FilterCatmullRom, "catmullrom"},
        {ResizeFilter, FilterLanczos, "lanczos"},
        {FontStyle, StyleRegular, "regular"},
        {FontStyle, StyleBold, "bold"},
        {FontStyle, StyleItalic, "italic"},
        {FontStyle, StyleBoldItalic, "bolditalic"},
        {FontEffect, EffectNone, "none"},
        {FontEffect, EffectUnderline, "underline"},
        {FontEffect, EffectStrikeOut, "strikethrought"},
        {TextAlignment, AlignTextLeft, "left"},
        {TextAlignment, AlignTextCentre, "center"},
        {TextAlignment, AlignTextRight, "right"},
        {Boundary, BoundImage, "image"},
        {Boundary, BoundFrame, "frame"},
        {Position, PlaceTopLeft, "topleft"},
        {Position, PlaceTopCentre, "topcenter"},
        {Position, PlaceTopRight, "topright"},
        {Position, PlaceMiddleLeft, "middleleft"},
        {Position, PlaceMiddleCentre, "middlecenter"},
        {Position, PlaceMiddleRight, "middleright"},
        {Position, PlaceBottomLeft, "bottomleft"},
        {Position, PlaceBottomCentre, "bottomcenter"},
        {Position, PlaceBottomRight, "bottomright"},
        {MipmapFilter, MipmapDevil, "devil"},
        {MipmapFilter, MipmapBox, "box"},
        {MipmapFilter, MipmapTriangle, "triangle"},
        {MipmapFilter, MipmapKaiser, "kaiser"},
    };
    // Checked from code to name, because KeywordValue would give 0 for the tables that only hold
    // names and could not show that FrameSolid is "solid". If a constant is renumbered without its
    // table, the name differs or is empty, and the message shows the table and code.
    for (const Case& c : cases)
        EXPECT_EQ(KeywordName(c.table, c.code), QString::fromLatin1(c.name)) << c.table << " " << c.code;
}
