// Rotation, resize and flips on small synthetic images and on the PNG corpus.

#include "engine/pipeline/geometry.h"
#include "engine/host/picture_limit.h"
#include "image_support.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <vector>

namespace quorvel {
namespace {

using quorvel::test::Image;
using quorvel::test::Rgb;

// Reads through FreeImage's own accessor, where y = 0 is the bottom scan line, so the top-left
// pixel as seen is (0, height - 1). A failed read fails the test with its coordinates and yields
// black, because q starts zeroed. Alpha is dropped; a test that cares about it must read the
// RGBQUAD itself.
Rgb PixelAt(FIBITMAP* b, unsigned x, unsigned y)
{
    RGBQUAD q{};
    EXPECT_TRUE(FreeImage_GetPixelColor(b, x, y, &q)) << "at " << x << ',' << y;
    return {q.rgbRed, q.rgbGreen, q.rgbBlue};
}

// The library's result is not checked: a position outside the bitmap, or a palette bitmap, leaves
// the picture as it was. Alpha matters only at 32 bits, since a 24-bit pixel has no place for it.
void SetPixel(FIBITMAP* b, unsigned x, unsigned y, Rgb c, BYTE alpha = 255)
{
    RGBQUAD q = quorvel::test::Quad(c, alpha);
    FreeImage_SetPixelColor(b, x, y, &q);
}

// Meant for direct-colour depths such as 24 and 32. Palette bitmaps take no colour through
// SetPixel and need SetPixelIndex as in Grey8.
Image Solid(int w, int h, int bpp, Rgb c)
{
    Image img(FreeImage_Allocate(w, h, bpp));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) SetPixel(img.get(), x, y, c);
    return img;
}

// Every pixel different, so any misplaced pixel shows.
Image Pattern(int w, int h, int bpp = 24)
{
    Image img(FreeImage_Allocate(w, h, bpp));
    // 37 and 53 are odd, so red differs in each column and green in each row for sizes up to 256.
    // Pixel (1, 0) is (48, 7, 13) and pixel (0, 1) is (11, 60, 29). Alpha x + y also varies, which
    // shows only at 32 bits.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetPixel(img.get(), x, y, {BYTE(x * 37 + 11), BYTE(y * 53 + 7), BYTE((x * 13) ^ (y * 29))}, BYTE(x + y));
    return img;
}

Image Grey8(int w, int h)
{
    Image img(FreeImage_Allocate(w, h, 8));
    RGBQUAD* pal = FreeImage_GetPalette(img.get());
    // The palette is a straight grey ramp, so an index equals the grey it shows and pixel bytes
    // can be compared without looking colours up.
    for (int i = 0; i < 256; ++i) pal[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Distinct for up to 16 columns and 16 rows. In wider pictures the byte wraps: column
            // 16 gives 256 + y, which repeats column 0.
            BYTE v = BYTE(x * 16 + y);
            FreeImage_SetPixelIndex(img.get(), x, y, &v);
        }
    return img;
}

// Bytes of every scan line without the row padding.
std::vector<BYTE> PixelBytes(FIBITMAP* b)
{
    // Rows are padded to four bytes and the padding holds no defined value, so comparing raw
    // memory could fail on equal pictures. The line length is rounded up to whole bytes: 11 pixels
    // at 1 bit take 2 bytes, and the 5 spare bits are compared too.
    std::vector<BYTE> out;
    const unsigned line = FreeImage_GetLine(b);
    for (unsigned y = 0; y < FreeImage_GetHeight(b); ++y) {
        const BYTE* row = FreeImage_GetScanLine(b, y);
        out.insert(out.end(), row, row + line);
    }
    return out;
}

// A file that cannot be read gives an empty Image rather than a failure here, so callers assert on
// the result before using it.
Image LoadPng(const char* name)
{
    const QByteArray path = test::PngSuite(QString::fromLatin1(name)).toUtf8();
    return Image(FreeImage_Load(FIF_PNG, path.constData(), PNG_DEFAULT));
}

// Units are 0 for pixels and 1 for per cent. Type 0 resizes each picture, type 1 only one that is
// larger than the target on some side. Algorithm 3 is bicubic. The narrowing casts let tests pass
// units such as 2 or -1 on purpose.
AppSettings ResizeSettings(int w, int wUnit, int h, int hUnit, bool keep = false, int type = 0)
{
    AppSettings s;
    s.doImageResize = 1;
    s.imageWidth = w;
    s.imageWidthUnit = int8_t(wUnit);
    s.imageHeight = h;
    s.imageHeightUnit = int8_t(hUnit);
    s.keepAspectRatio = keep ? 1 : 0;
    s.imageResizeType = int8_t(type);
    s.imageResizeAlgorithm = 3;
    return s;
}

// Type 0 grows the canvas to hold the turned picture and fills the corners with the back colour,
// type 1 turns within the old canvas, and other types do not turn. The colour is six hex digits
// with red first.
AppSettings RotationSettings(int angle, int type, const char* back = "000000")
{
    AppSettings s;
    s.doImageRotation = 1;
    s.imageRotation = angle;
    s.imageRotationType = int8_t(type);
    s.imageRotationBackColor = QString::fromLatin1(back);
    return s;
}

// ---- resize -------------------------------------------------------------

struct ResizeCase {
    const char* name;
    // Used twice: as the size of the picture that is made and as the size handed to ResizeImage,
    // which PercentOfGivenSize sets apart.
    int w, h;
    AppSettings settings;
    int expectW, expectH;
    bool unchanged;  // the very same image comes back
};

constexpr int kPx = 0, kPct = 1;

TEST(ResizeImage, TargetSizes)
{
    // Two roundings are pinned here. Percentages round halves to even, so 2.5 becomes 2 and 3.5
    // becomes 4; the side derived from the aspect ratio rounds halves away from zero, so 1 * 10 /
    // 4 = 2.5 becomes 3. On portrait the height leads: 600 * 1000 / 800 = 750. Targets that are
    // zero, negative or in an unknown unit return the picture untouched.
    const ResizeCase cases[] = {
        {"50% of 801x600, halves to even", 801, 600, ResizeSettings(50, kPct, 50, kPct), 400, 300, false},
        {"50% of 5x7 rounds 2.5 down and 3.5 up", 5, 7, ResizeSettings(50, kPct, 50, kPct), 2, 4, false},
        {"50% of 801x600 keeping aspect", 801, 600, ResizeSettings(50, kPct, 50, kPct, true), 400, 300, false},
        {"keep aspect ignores the height target on landscape", 801, 600, ResizeSettings(400, kPx, 9999, kPx, true), 400, 300, false},
        {"keep aspect on portrait uses only the height", 600, 800, ResizeSettings(300, kPx, 1000, kPx, true), 750, 1000, false},
        {"portrait without keep aspect", 600, 800, ResizeSettings(300, kPx, 1000, kPx), 300, 1000, false},
        {"square counts as landscape", 100, 100, ResizeSettings(50, kPx, 80, kPx, true), 50, 50, false},
        {"keep aspect rounds 2.5 away from zero", 4, 1, ResizeSettings(10, kPx, 1, kPx, true), 10, 3, false},
        {"mixed units", 200, 100, ResizeSettings(30, kPx, 150, kPct), 30, 150, false},
        {"all images are enlarged", 800, 600, ResizeSettings(1024, kPx, 1024, kPx), 1024, 1024, false},
        {"large images only leaves a smaller image", 800, 600, ResizeSettings(1024, kPx, 1024, kPx, false, 1), 800, 600, true},
        {"large images only resizes a wider image", 2000, 600, ResizeSettings(1024, kPx, 1024, kPx, false, 1), 1024, 1024, false},
        {"large images only resizes when one side is larger", 600, 2000, ResizeSettings(1024, kPx, 1024, kPx, false, 1), 1024, 1024, false},
        {"same size", 64, 32, ResizeSettings(64, kPx, 32, kPx), 64, 32, true},
        {"100 per cent", 64, 32, ResizeSettings(100, kPct, 100, kPct), 64, 32, true},
        {"zero width", 64, 32, ResizeSettings(0, kPx, 10, kPx), 64, 32, true},
        {"negative height", 64, 32, ResizeSettings(10, kPx, -5, kPx), 64, 32, true},
        {"percent rounding to zero", 64, 32, ResizeSettings(10, kPx, 1, kPct), 64, 32, true},
        {"unknown width unit", 64, 32, ResizeSettings(10, 2, 10, kPx), 64, 32, true},
        {"unknown height unit", 64, 32, ResizeSettings(10, kPx, 10, -1), 64, 32, true},
        // A sliver keeps one line instead of losing the file.
        {"keep aspect never rounds to nothing", 1000, 2, ResizeSettings(100, kPx, 100, kPx, true), 100, 1, false},
    };
    for (const ResizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Image img = Solid(c.w, c.h, 24, {10, 20, 30});
        // The address is noted before the move, since ResizeImage takes ownership. Getting the
        // same address back is how the test tells an untouched picture from a resampled copy of
        // equal size.
        FIBITMAP* before = img.get();
        Image out(ResizeImage(std::move(img), c.w, c.h, c.settings));
        ASSERT_TRUE(out);
        EXPECT_EQ(FreeImage_GetWidth(out.get()), unsigned(c.expectW));
        EXPECT_EQ(FreeImage_GetHeight(out.get()), unsigned(c.expectH));
        EXPECT_EQ(out.get() == before, c.unchanged);
        EXPECT_EQ(FreeImage_GetBPP(out.get()), 24u);
        // A flat image stays flat whatever the filter does.
        EXPECT_EQ(PixelAt(out.get(), 0, 0), (Rgb{10, 20, 30}));
    }
}

TEST(ResizeImage, OffOrMissingPassesThrough)
{
    // These settings would shrink the 40 x 30 picture to 10 x 10, so an ignored switch could not
    // go unnoticed.
    AppSettings s = ResizeSettings(10, kPx, 10, kPx);
    s.doImageResize = 0;
    Image img = Pattern(40, 30);
    const std::vector<BYTE> pixels = PixelBytes(img.get());
    FIBITMAP* before = img.get();
    img = ResizeImage(std::move(img), 40, 30, s);
    EXPECT_EQ(img.get(), before);
    EXPECT_EQ(PixelBytes(img.get()), pixels);

    s.doImageResize = 1;
    // The switch is on again here, so the null picture meets the resize path itself and not just
    // the early way out.
    EXPECT_EQ(ResizeImage(nullptr, 40, 30, s), nullptr);
}

// The targets come from the width and height handed in, not from the image.
TEST(ResizeImage, PercentOfGivenSize)
{
    // The picture is 20 x 20 but is announced as 40 x 10. Half of the announced size is 20 x 5;
    // half of the real one would be 10 x 10.
    Image img = Solid(20, 20, 24, {1, 2, 3});
    img = ResizeImage(std::move(img), 40, 10, ResizeSettings(50, kPct, 50, kPct));
    ASSERT_TRUE(img);
    EXPECT_EQ(FreeImage_GetWidth(img.get()), 20u);
    EXPECT_EQ(FreeImage_GetHeight(img.get()), 5u);
}

TEST(ResizeImage, AlgorithmPicksFilter)
{
    // Values 0 to 5 each name a filter. 6 and -1 lie just outside that range on either side and
    // must fall back to bicubic.
    const struct { int algorithm; FREE_IMAGE_FILTER filter; } table[] = {
        {0, FILTER_BOX}, {1, FILTER_BILINEAR}, {2, FILTER_BSPLINE}, {3, FILTER_BICUBIC},
        {4, FILTER_CATMULLROM}, {5, FILTER_LANCZOS3}, {6, FILTER_BICUBIC}, {-1, FILTER_BICUBIC},
    };
    // Going from 13 x 11 to 7 x 17 shrinks one axis and enlarges the other, so each filter is
    // exercised in both directions and at uneven ratios.
    Image source = Pattern(13, 11);
    std::vector<std::vector<BYTE>> seen;
    for (const auto& row : table) {
        SCOPED_TRACE(row.algorithm);
        AppSettings s = ResizeSettings(7, kPx, 17, kPx);
        s.imageResizeAlgorithm = int8_t(row.algorithm);
        // ResizeImage consumes what it is given, so it gets a clone; the source is still needed
        // for the library's own result and for the next rows.
        Image out(ResizeImage(Image(FreeImage_Clone(source.get())), 13, 11, s));
        Image expected(FreeImage_Rescale(source.get(), 7, 17, row.filter));
        ASSERT_TRUE(out);
        ASSERT_TRUE(expected);
        const std::vector<BYTE> bytes = PixelBytes(out.get());
        EXPECT_EQ(bytes, PixelBytes(expected.get()));
        // The fallback rows repeat bicubic byte for byte and would break the pairwise check below,
        // so only the six named filters are collected.
        if (row.algorithm >= 0 && row.algorithm <= 5) seen.push_back(bytes);
    }
    // The six filters really differ on this image, so the comparison above can tell them apart.
    for (size_t i = 0; i < seen.size(); ++i)
        for (size_t j = i + 1; j < seen.size(); ++j) EXPECT_NE(seen[i], seen[j]) << i << " vs " << j;
}

// A target no texture can hold fails the file at once instead of exhausting memory.
TEST(ResizeImage, OversizedTargetFailsCleanly)
{
    // The first target is narrow but two billion rows high. The second is 65536 x 16385 =
    // 1,073,807,360 pixels, one row more than 2^30.
    const struct { int w, h; } targets[] = {{3, 2000000000}, {65536, 16385}};
    for (const auto& t : targets) {
        SCOPED_TRACE(t.h);
        // Null means the file failed. That differs from an unusable target such as zero width,
        // which hands the same picture back.
        EXPECT_EQ(ResizeImage(Solid(4, 4, 24, {1, 1, 1}), 4, 4, ResizeSettings(t.w, kPx, t.h, kPx)), nullptr);
    }
    // A percentage beyond any integer counts as no target.
    Image img = Solid(4, 4, 24, {1, 1, 1});
    FIBITMAP* before = img.get();
    // 2,000,000,000 per cent of 2,000,000,000 is 4 x 10^16, far beyond a 32-bit integer. The
    // result is the untouched picture and not null, even though the height alone would be a valid
    // target.
    img = ResizeImage(std::move(img), 2000000000, 4, ResizeSettings(2000000000, kPct, 50, kPct));
    EXPECT_EQ(img.get(), before);
}

// ---- rotation -------------------------------------------------------------

// A bitmap of that size without pixels: a PNG header read with FIF_LOAD_NOPIXELS.
FIBITMAP* HeaderOnlyRgb(uint32_t width, uint32_t height)
{
    // The eight signature bytes, then the IHDR chunk: its length 13 and its type. The thirteen
    // data bytes follow in the next two loops, and their order is fixed by the PNG format.
    std::vector<BYTE> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // PNG stores numbers with the high byte first: 23000 is 0x59D8 and goes out as 00 00 59 D8.
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<BYTE>(v >> shift));
    // 8 bits a sample and colour type 2, which is RGB, then zeros for compression, filter method
    // and no interlacing.
    for (BYTE b : {8, 2, 0, 0, 0}) png.push_back(b);
    // A chunk's CRC covers its type and data but not its length. That skips 8 signature and 4
    // length bytes, and takes 4 type plus 13 data bytes, 17 in all. It must be computed after the
    // size is in place.
    const uLong crc = crc32(0, png.data() + 12, 17);
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<BYTE>(crc >> shift));
    // An empty IDAT and IEND: the reader stops at the first IDAT.
    for (BYTE b : std::initializer_list<BYTE>{0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E, 0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82})
        png.push_back(b);
    // The memory handle reads straight from the vector without a copy, so png has to stay alive
    // and unchanged until the load is done. Closing the handle does not touch the bitmap, which
    // the caller then owns.
    FIMEMORY* memory = FreeImage_OpenMemory(png.data(), static_cast<DWORD>(png.size()));
    FIBITMAP* dib = FreeImage_LoadFromMemory(FIF_PNG, memory, FIF_LOAD_NOPIXELS);
    FreeImage_CloseMemory(memory);
    return dib;
}

TEST(RotateImage, CanvasNoTextureHoldsFailsBeforeAnyPixelIsTouched)
{
    // Header-only bitmaps: a rotation that started on one would read pixels that
    // do not exist, so success here means the size alone decided.
    struct Case { unsigned w, h; int angle; };
    // At 45 degrees 23000 x 23000 needs about 46000 / sqrt(2) = 32527 on each side. The last case
    // shows that a small angle is no exception: one degree turns 100000 x 5000 into roughly 100072
    // x 6745.
    for (const Case c : {Case{23000, 23000, 45}, Case{23000, 23000, 30}, Case{40000, 10000, 60}, Case{100000, 5000, 1}}) {
        SCOPED_TRACE(c.angle);
        FIBITMAP* header = HeaderOnlyRgb(c.w, c.h);
        ASSERT_NE(header, nullptr);
        // Without this the test would prove nothing: a bitmap that did have pixels could be
        // refused at any later step and still return null.
        ASSERT_FALSE(FreeImage_HasPixels(header));
        EXPECT_EQ(RotateImage(Image(header), RotationSettings(c.angle, 0)), nullptr);
    }
    // Within the limit a turn still works, and advanced rotation keeps its size.
    Image img = Solid(300, 200, 24, {9, 9, 9});
    img = RotateImage(std::move(img), RotationSettings(45, 0));
    ASSERT_NE(img.get(), nullptr);
    // 300 x 200 at 45 degrees spans (300 + 200) / sqrt(2), about 354 across, so a wider result
    // shows that the canvas really grew.
    EXPECT_GT(FreeImage_GetWidth(img.get()), 300u);
}

TEST(RotateImage, AnglesOutsideWindowDoNothing)
{
    // Angles are not reduced to a full turn: -90 is not taken as 270, nor 361 as 1. Each of these
    // must return the same bitmap before any widening to 24 bits.
    for (int angle : {0, 360, -90, 361, 720}) {
        SCOPED_TRACE(angle);
        Image img = Grey8(20, 10);  // would be widened if anything happened
        const std::vector<BYTE> pixels = PixelBytes(img.get());
        FIBITMAP* before = img.get();
        img = RotateImage(std::move(img), RotationSettings(angle, 0));
        EXPECT_EQ(img.get(), before);
        EXPECT_EQ(FreeImage_GetBPP(img.get()), 8u);
        EXPECT_EQ(PixelBytes(img.get()), pixels);
    }
    // A quarter turn is an angle that does work, so only the switch can be what stops it.
    AppSettings off = RotationSettings(90, 0);
    off.doImageRotation = 0;
    Image img = Grey8(20, 10);
    FIBITMAP* before = img.get();
    img = RotateImage(std::move(img), off);
    EXPECT_EQ(img.get(), before);
    EXPECT_EQ(RotateImage(nullptr, RotationSettings(90, 0)), nullptr);
}

TEST(RotateImage, QuarterTurnSwapsSidesWithoutBackground)
{
    const Rgb fill{200, 10, 10}, marker{0, 0, 250};
    Image img = Solid(200, 100, 24, fill);
    SetPixel(img.get(), 0, 99, marker);  // top-left as seen
    // Green occurs nowhere in the picture, so a single pixel of background leaking in at the edges
    // is counted among the others below.
    img = RotateImage(std::move(img), RotationSettings(90, 0, "00FF00"));
    ASSERT_TRUE(img);
    ASSERT_EQ(FreeImage_GetWidth(img.get()), 100u);
    ASSERT_EQ(FreeImage_GetHeight(img.get()), 200u);
    // Counter-clockwise: the top-left corner ends bottom-left (scan line 0).
    EXPECT_EQ(PixelAt(img.get(), 0, 0), marker);
    // Exactly one marker shows that the turn neither lost nor doubled a pixel, and no third colour
    // shows that nothing was interpolated.
    int markers = 0, others = 0;
    for (unsigned y = 0; y < 200; ++y)
        for (unsigned x = 0; x < 100; ++x) {
            const Rgb c = PixelAt(img.get(), x, y);
            if (c == marker) ++markers;
            else if (!(c == fill)) ++others;
        }
    EXPECT_EQ(markers, 1);
    EXPECT_EQ(others, 0);  // no background anywhere
}

TEST(RotateImage, SimpleRotationFillsCornersWithBackColour)
{
    const Rgb fill{200, 10, 10};
    // All three parts differ, so reading the hex digits in the wrong order would give 0x99, 0x66,
    // 0x33 and fail.
    const Rgb back{0x33, 0x66, 0x99};  // red in the first pair
    for (int bpp : {24, 32}) {
        SCOPED_TRACE(bpp);
        Image img = Solid(200, 100, bpp, fill);
        img = RotateImage(std::move(img), RotationSettings(45, 0, "336699"));
        ASSERT_TRUE(img);
        const unsigned w = FreeImage_GetWidth(img.get()), h = FreeImage_GetHeight(img.get());
        // The whole picture stays: about (200 + 100) / sqrt(2) on each side.
        EXPECT_GE(w, 212u);
        // 300 / sqrt(2) is 212.1; the small range leaves room for how the library rounds the
        // canvas up.
        EXPECT_LE(w, 214u);
        EXPECT_EQ(h, w);
        EXPECT_EQ(FreeImage_GetBPP(img.get()), unsigned(bpp));
        // At 45 degrees the four canvas corners lie outside the turned picture, so they must hold
        // pure back colour with nothing blended in.
        for (auto [x, y] : {std::pair{0u, 0u}, {w - 1, 0u}, {0u, h - 1}, {w - 1, h - 1}})
            EXPECT_EQ(PixelAt(img.get(), x, y), back) << x << ',' << y;
        EXPECT_EQ(PixelAt(img.get(), w / 2, h / 2), fill);
        if (bpp == 32) {
            RGBQUAD q{};
            FreeImage_GetPixelColor(img.get(), 0, 0, &q);
            // The picture itself was drawn with alpha 255, while the added background is fully
            // transparent at 32 bits.
            EXPECT_EQ(q.rgbReserved, 0);
        }
    }
}

TEST(RotateImage, AdvancedRotationKeepsSize)
{
    const Rgb fill{200, 10, 10};
    Image img = Solid(200, 100, 24, fill);
    img = RotateImage(std::move(img), RotationSettings(45, 1, "336699"));
    ASSERT_TRUE(img);
    EXPECT_EQ(FreeImage_GetWidth(img.get()), 200u);
    EXPECT_EQ(FreeImage_GetHeight(img.get()), 100u);
    // The middle of the picture stays the middle of the canvas, so it is still inside the turned
    // rectangle.
    EXPECT_EQ(PixelAt(img.get(), 100, 50), fill);
    // What turns in from outside is the library's fill, never the back colour.
    for (unsigned y = 0; y < 100; ++y)
        for (unsigned x = 0; x < 200; ++x)
            ASSERT_NE(PixelAt(img.get(), x, y), (Rgb{0x33, 0x66, 0x99})) << x << ',' << y;
}

// The centre of an odd-sized image stays put in advanced rotation.
TEST(RotateImage, AdvancedRotationTurnsAboutTheCentre)
{
    Image img = Pattern(9, 9);
    // Made before the move, because RotateImage takes the picture away. The origin is 9 / 2 = 4.5,
    // the middle of pixel 4; an origin cut down to 4 would turn about a different point.
    Image expected(FreeImage_RotateEx(img.get(), 90, 0, 0, 4.5, 4.5, FALSE));
    img = RotateImage(std::move(img), RotationSettings(90, 1));
    ASSERT_TRUE(img);
    EXPECT_EQ(PixelBytes(img.get()), PixelBytes(expected.get()));
}

TEST(RotateImage, NarrowImagesAreWidenedForEveryType)
{
    // A function rather than a ready picture, since RotateImage consumes its input and each type
    // needs a fresh one.
    struct Source { const char* name; Image (*make)(); };
    const Source sources[] = {
        {"8-bit palette", [] { return Grey8(20, 10); }},
        {"1-bit", [] { return Image(FreeImage_Allocate(20, 10, 1)); }},
        {"16-bit 565", [] {
             return Image(FreeImage_Allocate(20, 10, 16, FI16_565_RED_MASK, FI16_565_GREEN_MASK, FI16_565_BLUE_MASK));
         }},
    };
    for (const Source& src : sources) {
        // 2 and 7 stand for unknown types. They leave the picture unturned, yet it is still
        // widened, because the conversion does not depend on the type.
        for (int type : {0, 1, 2, 7}) {
            SCOPED_TRACE(std::string(src.name) + " type " + std::to_string(type));
            Image img = src.make();
            Image widened(FreeImage_ConvertTo24Bits(img.get()));
            img = RotateImage(std::move(img), RotationSettings(90, type));
            ASSERT_TRUE(img);
            EXPECT_EQ(FreeImage_GetBPP(img.get()), 24u);
            EXPECT_EQ(FreeImage_GetImageType(img.get()), FIT_BITMAP);
            if (type > 1) {  // no rotation, just the widened image
                EXPECT_EQ(FreeImage_GetWidth(img.get()), 20u);
                EXPECT_EQ(PixelBytes(img.get()), PixelBytes(widened.get()));
            } else {  // simple turns the canvas, advanced keeps it
                EXPECT_EQ(FreeImage_GetWidth(img.get()), type == 0 ? 10u : 20u);
            }
        }
    }
    // 24 and 32 bits rotate as they are.
    Image img = Pattern(20, 10, 32);
    img = RotateImage(std::move(img), RotationSettings(90, 0));
    ASSERT_TRUE(img);
    EXPECT_EQ(FreeImage_GetBPP(img.get()), 32u);
}

TEST(RotateImage, UnconvertibleImageFailsCleanly)
{
    // These sample types have no conversion to 24 bits, so the result is null and not the picture
    // unchanged. Both rotation types are tried.
    EXPECT_EQ(RotateImage(Image(FreeImage_AllocateT(FIT_COMPLEX, 4, 4)), RotationSettings(90, 0)), nullptr);
    EXPECT_EQ(RotateImage(Image(FreeImage_AllocateT(FIT_DOUBLE, 4, 4)), RotationSettings(10, 1)), nullptr);
}

// ---- flips -------------------------------------------------------------

TEST(FlipImage, MirrorsInPlace)
{
    // Odd sizes have a middle column and row that must stay in place, and different sides would
    // show swapped axes.
    const int w = 5, h = 3;
    Image source = Pattern(w, h);
    const struct { bool horizontal, vertical; } table[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& row : table) {
        SCOPED_TRACE(std::to_string(row.horizontal) + std::to_string(row.vertical));
        AppSettings s;
        s.doImageFlipHorizontal = row.horizontal;
        s.doImageFlipVertical = row.vertical;
        Image img(FreeImage_Clone(source.get()));
        // FlipImage works on a borrowed pointer and changes the bitmap in place, unlike the other
        // two operations, which take ownership and return the result. Hence the clone.
        FlipImage(img.get(), s);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Each result pixel names the source pixel it must have come from: with a
                // horizontal flip of 5 columns, x = 0 comes from 4 and x = 2 from itself.
                const int sx = row.horizontal ? w - 1 - x : x;
                const int sy = row.vertical ? h - 1 - y : y;
                EXPECT_EQ(PixelAt(img.get(), x, y), PixelAt(source.get(), sx, sy)) << x << ',' << y;
            }
    }
    // There is nothing to compare; the call only has to return.
    FlipImage(nullptr, AppSettings{});
}

TEST(FlipImage, BothFlipsEqualHalfTurn)
{
    AppSettings s;
    s.doImageFlipHorizontal = 1;
    s.doImageFlipVertical = 1;
    RGBQUAD black{0, 0, 0, 0};
    // Odd widths catch packing mistakes in 1- and 4-bit rows.
    const struct { const char* name; Image (*make)(); } sources[] = {
        {"24-bit", [] { return Pattern(7, 5); }},
        {"32-bit", [] { return Pattern(7, 5, 32); }},
        {"8-bit", [] { return Grey8(7, 5); }},
        {"1-bit", [] {
             Image img(FreeImage_Allocate(11, 5, 1));
             // One pixel is written in each column, on row x % 5. The set ones are (2, 2), (5, 0)
             // and (8, 3). A half turn moves them to (8, 2), (5, 4) and (2, 1), so a flip that did
             // nothing would show.
             for (BYTE x = 0; x < 11; ++x) {
                 BYTE v = (x * 7 + 1) % 3 == 0;
                 FreeImage_SetPixelIndex(img.get(), x, x % 5, &v);
             }
             return img;
         }},
    };
    for (const auto& src : sources) {
        SCOPED_TRACE(src.name);
        Image img = src.make();
        // The library's half turn is taken from the picture before FlipImage alters it. It keeps
        // the size, so the background colour has no corner to fill.
        Image turned(FreeImage_Rotate(img.get(), 180, &black));
        ASSERT_TRUE(turned);
        FlipImage(img.get(), s);
        EXPECT_EQ(PixelBytes(img.get()), PixelBytes(turned.get()));
    }
}

// ---- the corpus -------------------------------------------------------------

// What the loader hands on: palettes, greys, grey+alpha, 1-bit and 16-bit-per-channel images.
TEST(Geometry, CorpusImagesPassEveryOperation)
{
    const char* files[] = {"basn0g01.png", "basn0g02.png", "basn0g04.png", "basn0g08.png", "basn3p01.png",
                           "basn3p02.png", "basn3p04.png", "basn3p08.png", "basn4a08.png", "basn2c08.png",
                           "basn6a08.png", "basn2c16.png", "basn6a16.png", "basn4a16.png"};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        Image loaded = LoadPng(file);
        ASSERT_TRUE(loaded);
        const FREE_IMAGE_TYPE type = FreeImage_GetImageType(loaded.get());
        const unsigned w = FreeImage_GetWidth(loaded.get()), h = FreeImage_GetHeight(loaded.get());

        // Each operation gets its own clone, so a result never depends on the one before and
        // loaded stays the reference.
        Image rotated(RotateImage(Image(FreeImage_Clone(loaded.get())), RotationSettings(30, 0, "FF8000")));
        ASSERT_TRUE(rotated);
        EXPECT_EQ(FreeImage_GetImageType(rotated.get()), FIT_BITMAP);
        EXPECT_GE(FreeImage_GetBPP(rotated.get()), 24u);
        // A square picture turned by 30 degrees spans 0.866 + 0.5 = 1.37 times its width, so 32
        // becomes about 44.
        EXPECT_GT(FreeImage_GetWidth(rotated.get()), w);

        Image advanced(RotateImage(Image(FreeImage_Clone(loaded.get())), RotationSettings(90, 1)));
        ASSERT_TRUE(advanced);
        EXPECT_EQ(FreeImage_GetWidth(advanced.get()), w);

        // Resize keeps 16-bit channels for the tone mapping that follows it.
        Image resized(ResizeImage(Image(FreeImage_Clone(loaded.get())), w, h, ResizeSettings(50, kPct, 75, kPct)));
        ASSERT_TRUE(resized);
        EXPECT_EQ(FreeImage_GetWidth(resized.get()), w / 2);
        // Integer division matches the rounded target only where nothing is left over, as with 32,
        // which gives 16 and 24. A new file with other sides would need the rounding of
        // TargetSizes.
        EXPECT_EQ(FreeImage_GetHeight(resized.get()), h * 3 / 4);
        // Only the types with 16-bit channels are compared. Resampling may change the depth of a
        // FIT_BITMAP picture, for instance when a palette has to be blended.
        if (type != FIT_BITMAP) {
            EXPECT_EQ(FreeImage_GetImageType(resized.get()), type);
        }

        AppSettings flips;
        flips.doImageFlipHorizontal = flips.doImageFlipVertical = 1;
        Image flipped(FreeImage_Clone(loaded.get()));
        FlipImage(flipped.get(), flips);
        // Flipping twice must restore each byte, a check that works at any depth without knowing
        // how pixels are packed. MirrorsInPlace checks the direction.
        FlipImage(flipped.get(), flips);
        EXPECT_EQ(PixelBytes(flipped.get()), PixelBytes(loaded.get()));
    }
}

// 16-bit channels are narrowed before rotation, keeping the high byte.
TEST(RotateImage, SixteenBitChannelsRotateAsEightBit)
{
    Image loaded = LoadPng("basn2c16.png");
    ASSERT_TRUE(loaded);
    Image narrowed(FreeImage_ConvertTo24Bits(loaded.get()));
    const unsigned h = FreeImage_GetHeight(loaded.get());
    Image rotated(RotateImage(Image(FreeImage_Clone(loaded.get())), RotationSettings(90, 0)));
    ASSERT_TRUE(rotated);
    ASSERT_EQ(FreeImage_GetBPP(rotated.get()), 24u);
    // A 16-bit RGB scan line is an array of FIRGB16. Scan line h - 1 is the top row, so top[0] is
    // the top-left pixel as seen.
    const FIRGB16* top = reinterpret_cast<const FIRGB16*>(FreeImage_GetScanLine(loaded.get(), h - 1));
    // Top-left ends bottom-left.
    const Rgb corner = PixelAt(rotated.get(), 0, 0);
    // The shift drops the low byte without rounding: 0x12FF becomes 0x12, not 0x13.
    EXPECT_EQ(corner, (Rgb{BYTE(top[0].red >> 8), BYTE(top[0].green >> 8), BYTE(top[0].blue >> 8)}));
    EXPECT_EQ(corner, PixelAt(narrowed.get(), 0, h - 1));
}

// ---- the pixel limit ------------------------------------------------------

// The default lets 16384 x 16384 through and every step up to it; the batch's
// estimate stays three copies of the picture where no step makes a larger one.
TEST(PictureLimit, TheDefaultTakes16384SquaredAndRefusesWhatCostsMore)
{
    // Works on its own copy of the settings, so one set can be tried under several limits.
    auto limited = [](AppSettings s, int32_t limit = DefaultMaxPixels) {
        s.maxPixels = limit;
        return s;
    };
    const AppSettings plain = limited(AppSettings{});
    EXPECT_EQ(PictureLimitReason(plain, 16384, 16384), QString());
    EXPECT_EQ(PictureLimitReason(plain, 8192, 8192), QString());
    EXPECT_EQ(EstimatedConversionBytes(plain, 300, 200), 300u * 200u * 4u * 3u);
    // 16384 x 16385 is 268,451,840 pixels, a single row of 16384 over the limit.
    EXPECT_EQ(PictureLimitReason(plain, 16384, 16385), QStringLiteral("too large: 16384x16385 pixels, more than the 268435456 of --max-pixels"));
    // Zero is the estimate's way of saying refused, so it must not be read as a picture that costs
    // nothing.
    EXPECT_EQ(EstimatedConversionBytes(plain, 16384, 16385), 0u);
    // 0 or less: no limit of ours.
    EXPECT_EQ(PictureLimitReason(limited(AppSettings{}, 0), 20000, 20000), QString());

    struct Case {
        const char* what;
        AppSettings s;
        uint64_t w, h;
        bool refused;
    };
    // Refusal depends on what the steps cost, not just on the input. 77383395 x 3 is 232,150,185
    // pixels and would pass a plain count, but its weight table does not. A 45 degree turn of
    // 16384 squared needs 23170 on each side, twice the pixels allowed, while a quarter turn only
    // swaps the sides.
    const Case cases[] = {
        {"8192 squared up to 16384 squared", limited(ResizeSettings(16384, kPx, 16384, kPx)), 8192, 8192, false},
        {"16384 squared down to 1024", limited(ResizeSettings(1024, kPx, 1024, kPx)), 16384, 16384, false},
        // A weight table entry for each of 77 million columns: gigabytes for 232 million pixels.
        {"6 x 5 up to 77383395 x 3", limited(ResizeSettings(77383395, kPx, 3, kPx)), 6, 5, true},
        {"6 x 5 up to 20000 squared", limited(ResizeSettings(20000, kPx, 20000, kPx)), 6, 5, true},
        {"a quarter turn of 16384 x 8192", limited(RotationSettings(90, 0)), 16384, 8192, false},
        {"a slanted turn of 16384 squared", limited(RotationSettings(45, 0)), 16384, 16384, true},
        {"an advanced turn keeps the size", limited(RotationSettings(45, 1)), 16384, 16384, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(!PictureLimitReason(c.s, c.w, c.h).isEmpty(), c.refused) << c.what;
        // The reason and the estimate must agree for each case: a text exactly when the estimate
        // is zero.
        EXPECT_EQ(EstimatedConversionBytes(c.s, c.w, c.h) == 0, c.refused) << c.what;
    }
    // The estimate of a resize counts the larger picture and the tables.
    EXPECT_GE(EstimatedConversionBytes(cases[0].s, 8192, 8192), uint64_t{16384} * 16384 * 12);
}

}  // namespace
}  // namespace quorvel
