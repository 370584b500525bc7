// Colour correction, greyscale and threshold on small synthetic images and on the PNG corpus.

#include "engine/pipeline/colour.h"
#include "image_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quorvel {
namespace {

using quorvel::test::Image;
using quorvel::test::Rgb;

// The colour seen at a pixel, through the palette for 1- to 8-bit images.
Rgb ColourAt(FIBITMAP* b, unsigned x, unsigned y)
{
    RGBQUAD q{};
    // FreeImage_GetPixelColor refuses palette images, so at 8 bits and below the index is looked
    // up in the image's own palette. Tests can then compare colours before and after a change of
    // depth.
    if (FreeImage_GetBPP(b) <= 8) {
        BYTE index = 0;
        // EXPECT and not ASSERT, since a fatal assertion needs a function returning void. If the
        // read fails, the failure is recorded and entry 0 is used.
        EXPECT_TRUE(FreeImage_GetPixelIndex(b, x, y, &index));
        q = FreeImage_GetPalette(b)[index];
    } else {
        EXPECT_TRUE(FreeImage_GetPixelColor(b, x, y, &q));
    }
    return {q.rgbRed, q.rgbGreen, q.rgbBlue};
}

// Flattens the image row by row, starting at y = 0, which is the bottom row in FreeImage. Pixel
// (x, y) lands at y * width + x, so two lists compare pixel for pixel only when the widths match.
// Alpha is dropped, so an equal list says nothing about it.
std::vector<Rgb> Colours(FIBITMAP* b)
{
    std::vector<Rgb> out;
    for (unsigned y = 0; y < FreeImage_GetHeight(b); ++y)
        for (unsigned x = 0; x < FreeImage_GetWidth(b); ++x) out.push_back(ColourAt(b, x, y));
    return out;
}

// One row, with colours[i] at x = i, so a result can be checked against a list in the same order.
// The depth must be above 8 bits, because FreeImage_SetPixelColor does not write to palette
// images.
Image FromColours(const std::vector<Rgb>& colours, int bpp = 24)
{
    Image img(FreeImage_Allocate(int(colours.size()), 1, bpp));
    for (unsigned x = 0; x < colours.size(); ++x) {
        RGBQUAD q = quorvel::test::Quad(colours[x]);
        FreeImage_SetPixelColor(img.get(), x, 0, &q);
    }
    return img;
}

// Deterministic content in which each channel follows its own formula, so mixed-up channels show.
// The casts wrap at 256. With FreeImage's BGR layout, pixel (1, 2) has blue 13 ^ 58 = 55, green
// 113, red 48 and alpha 7; at 24 bits the alpha is not stored.
Image Pattern(int w, int h, int bpp = 24)
{
    Image img(FreeImage_Allocate(w, h, bpp));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            RGBQUAD q{BYTE((x * 13) ^ (y * 29)), BYTE(y * 53 + 7), BYTE(x * 37 + 11), BYTE(x * 5 + y)};
            FreeImage_SetPixelColor(img.get(), x, y, &q);
        }
    return img;
}

// One row with values[i] at x = i. The palette maps each index to the grey of the same value, so
// the index written is also the grey that ColourAt reads back.
Image Grey8(const std::vector<BYTE>& values)
{
    Image img(FreeImage_Allocate(int(values.size()), 1, 8));
    RGBQUAD* pal = FreeImage_GetPalette(img.get());
    for (int i = 0; i < 256; ++i) pal[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
    for (unsigned x = 0; x < values.size(); ++x) {
        BYTE v = values[x];
        FreeImage_SetPixelIndex(img.get(), x, 0, &v);
    }
    return img;
}

// A palette image whose colours are all different; 1 or 4 bits.
Image PaletteImage(int bpp, int w, int h)
{
    Image img(FreeImage_Allocate(w, h, bpp));
    RGBQUAD* pal = FreeImage_GetPalette(img.get());
    const unsigned n = FreeImage_GetColorsUsed(img.get());
    // Red alone, i * 16 + 5, already differs for every i up to 15, and no channel wraps: entry 15
    // is red 245, green 25, blue 138. An 8-bit image would have 256 entries and the casts would
    // wrap.
    for (unsigned i = 0; i < n; ++i) pal[i] = {BYTE(i * 9 + 3), BYTE(250 - i * 15), BYTE(i * 16 + 5), 0};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The factor 3 shifts each row against the one below. With two colours this gives a
            // checkerboard; a 7 by 3 image with sixteen colours uses indexes 0 to 12.
            BYTE v = BYTE((x + 3 * y) % n);
            FreeImage_SetPixelIndex(img.get(), x, y, &v);
        }
    return img;
}

// A file that cannot be loaded gives an empty Image, so callers assert on the result before using
// it.
Image LoadPng(const char* name)
{
    const QByteArray path = test::PngSuite(QString::fromLatin1(name)).toUtf8();
    return Image(FreeImage_Load(FIF_PNG, path.constData(), PNG_DEFAULT));
}

// The switch is on even when the values are neutral (0, 0, 1.0, false), so a test can tell
// "nothing to correct" from "correction switched off".
AppSettings Correction(int brightness, int contrast, float gamma, bool invert)
{
    AppSettings s;
    s.doImageColorCorrection = 1;
    s.imageBrightness = brightness;
    s.imageContrast = contrast;
    s.imageGamma = gamma;
    s.imageInvert = invert ? 1 : 0;
    return s;
}

// The level is stored as given, with no clamping, so tests can also pass values above 255.
AppSettings Threshold(int level)
{
    AppSettings s;
    s.doImageThreshold = 1;
    s.imageThreshold = level;
    return s;
}

AppSettings GreyOn()
{
    AppSettings s;
    s.doImageGreyscale = 1;
    return s;
}

constexpr Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255};

// ---- colour correction -------------------------------------------------------------

TEST(AdjustImageColors, IdentityLeavesPixels)
{
    // Lambdas without captures convert to plain function pointers, which lets the table hold
    // makers. Each row builds a fresh image because the call takes it over.
    const struct { const char* name; Image (*make)(); } sources[] = {
        {"24-bit", [] { return Pattern(9, 7); }},
        {"32-bit", [] { return Pattern(9, 7, 32); }},
        {"8-bit grey", [] { return Grey8({0, 1, 64, 128, 200, 255}); }},
    };
    for (const auto& src : sources) {
        SCOPED_TRACE(src.name);
        Image img = src.make();
        const std::vector<Rgb> before = Colours(img.get());
        // The address has to be taken before the move, which leaves img empty. Comparing it
        // afterwards shows that the very same bitmap came back and not an equal copy.
        FIBITMAP* original = img.get();
        img = AdjustImageColors(std::move(img), Correction(0, 0, 1.0f, false));
        EXPECT_EQ(img.get(), original);
        EXPECT_EQ(Colours(img.get()), before);
    }
}

// Each parameter reaches the library in its place: the result matches
// FreeImage's own lookup table for the same values.
TEST(AdjustImageColors, MatchesLibraryLookupTable)
{
    // The first seven rows move one parameter at a time, so a swapped argument shows up by itself;
    // the last combines brightness, contrast, gamma and inversion.
    const struct { int brightness, contrast; float gamma; bool invert; } table[] = {
        {40, 0, 1.0f, false}, {-40, 0, 1.0f, false}, {0, 60, 1.0f, false}, {0, -50, 1.0f, false},
        {0, 0, 2.2f, false},  {0, 0, 0.4f, false},   {0, 0, 1.0f, true},   {-30, 60, 0.5f, true},
    };
    // 32 bits, so that there is an alpha channel to compare. The rows work on clones, which keeps
    // this one unchanged as the reference.
    Image source = Pattern(16, 16, 32);
    for (const auto& row : table) {
        SCOPED_TRACE(std::to_string(row.brightness) + " " + std::to_string(row.contrast) + " " +
                     std::to_string(row.gamma) + " " + std::to_string(row.invert));
        BYTE lut[256];
        // The return value is the number of adjustments put into the table. Zero would mean a
        // neutral row that proves nothing.
        ASSERT_GT(FreeImage_GetAdjustColorsLookupTable(lut, row.brightness, row.contrast, row.gamma, row.invert), 0);
        Image out(AdjustImageColors(Image(FreeImage_Clone(source.get())),
                                    Correction(row.brightness, row.contrast, row.gamma, row.invert)));
        ASSERT_TRUE(out);
        ASSERT_EQ(FreeImage_GetBPP(out.get()), 32u);
        int changed = 0;
        for (unsigned y = 0; y < 16; ++y)
            for (unsigned x = 0; x < 16; ++x) {
                RGBQUAD in{}, got{};
                FreeImage_GetPixelColor(source.get(), x, y, &in);
                FreeImage_GetPixelColor(out.get(), x, y, &got);
                EXPECT_EQ(got.rgbRed, lut[in.rgbRed]);
                EXPECT_EQ(got.rgbGreen, lut[in.rgbGreen]);
                EXPECT_EQ(got.rgbBlue, lut[in.rgbBlue]);
                EXPECT_EQ(got.rgbReserved, in.rgbReserved);  // alpha untouched
                changed += got.rgbRed != in.rgbRed;
            }
        // Guards the table itself: if a row's lookup left all these reds alone, the comparisons
        // above would hold even with no correction done.
        EXPECT_GT(changed, 0);
    }
}

// The lookup table test takes the library's word for the values; this one pins down which way each
// parameter moves a grey of 100, without asking the library.
TEST(AdjustImageColors, DirectionOfEachParameter)
{
    const std::vector<Rgb> mid = {{100, 100, 100}};
    auto adjusted = [&](const AppSettings& s) {
        Image out(AdjustImageColors(FromColours(mid), s));
        return ColourAt(out.get(), 0, 0).r;
    };
    // 255 - 100 = 155.
    EXPECT_EQ(adjusted(Correction(0, 0, 1.0f, true)), 155);
    EXPECT_GT(adjusted(Correction(50, 0, 1.0f, false)), 100);
    EXPECT_LT(adjusted(Correction(-50, 0, 1.0f, false)), 100);
    EXPECT_LT(adjusted(Correction(0, 50, 1.0f, false)), 100);  // below the middle: away from it
    EXPECT_GT(adjusted(Correction(0, 0, 2.0f, false)), 100);   // gamma above 1 lightens
}

// With the switch on, 1- and 4-bit images come out at 24 bits even when the correction is neutral,
// unlike the 8-, 24- and 32-bit ones, which come back as the same bitmap.
TEST(AdjustImageColors, NarrowPalettesAreWidened)
{
    for (int bpp : {1, 4}) {
        for (bool invert : {false, true}) {
            SCOPED_TRACE(std::to_string(bpp) + (invert ? " inverted" : ""));
            Image img = PaletteImage(bpp, 7, 3);
            const std::vector<Rgb> before = Colours(img.get());
            img = AdjustImageColors(std::move(img), Correction(0, 0, 1.0f, invert));
            ASSERT_TRUE(img);
            EXPECT_EQ(FreeImage_GetBPP(img.get()), 24u);
            std::vector<Rgb> expected = before;
            // Inversion is expected on the colours, not on the palette indexes. Entry 0, (5, 250,
            // 3), must become (250, 5, 252); flipping a 1-bit index would only give the other
            // palette entry.
            if (invert)
                for (Rgb& c : expected) c = {BYTE(255 - c.r), BYTE(255 - c.g), BYTE(255 - c.b)};
            EXPECT_EQ(Colours(img.get()), expected);
        }
    }
}

TEST(AdjustImageColors, OffOrMissingPassesThrough)
{
    // Strong values on purpose: with the switch off, none of them may have an effect.
    AppSettings s = Correction(50, 50, 2.0f, true);
    s.doImageColorCorrection = 0;
    Image img = PaletteImage(1, 5, 5);  // would be widened if anything happened
    FIBITMAP* original = img.get();
    img = AdjustImageColors(std::move(img), s);
    EXPECT_EQ(img.get(), original);
    EXPECT_EQ(FreeImage_GetBPP(img.get()), 1u);
    // The switch is on here, so the null image itself is what makes the call return null.
    EXPECT_EQ(AdjustImageColors(nullptr, Correction(10, 0, 1.0f, false)), nullptr);
}

// ---- greyscale -------------------------------------------------------------

TEST(GreyscaleImage, GivesEightBitLuminance)
{
    Image img = FromColours({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, kWhite, kBlack, {100, 150, 200}});
    img = GreyscaleImage(std::move(img), GreyOn());
    ASSERT_TRUE(img);
    EXPECT_EQ(FreeImage_GetBPP(img.get()), 8u);
    EXPECT_EQ(FreeImage_GetColorType(img.get()), FIC_MINISBLACK);
    // Rec. 709 weights.
    const BYTE expected[] = {54, 182, 18, 255, 0, 143};
    for (unsigned x = 0; x < 6; ++x) {
        const Rgb c = ColourAt(img.get(), x, 0);
        // One step of tolerance for rounding. The last pixel gives 0.2126 * 100 + 0.7152 * 150 +
        // 0.0722 * 200 = 142.98, so 143. Swapping red and blue would turn the first value from 54
        // into 18, far outside it.
        EXPECT_NEAR(c.r, expected[x], 1) << x;
        EXPECT_EQ(c.r, c.g);
        EXPECT_EQ(c.r, c.b);
    }
}

// Relies on default-constructed settings having greyscale off. The depth check would catch a
// conversion, which gives 8 bits.
TEST(GreyscaleImage, OffOrMissingPassesThrough)
{
    Image img = Pattern(4, 4);
    FIBITMAP* original = img.get();
    img = GreyscaleImage(std::move(img), AppSettings{});
    EXPECT_EQ(img.get(), original);
    EXPECT_EQ(FreeImage_GetBPP(img.get()), 24u);
    EXPECT_EQ(GreyscaleImage(nullptr, GreyOn()), nullptr);
}

// ---- threshold -------------------------------------------------------------

TEST(ThresholdImage, LevelSplitsBlackAndWhite)
{
    const std::vector<BYTE> greys = {0, 1, 127, 128, 200, 254, 255};
    const std::vector<Rgb> colours = {kBlack, {255, 0, 0}, {0, 0, 255}, {250, 250, 250}, {128, 128, 128}, kWhite};
    // A pixel at or above the level turns white: at 128, grey 127 is black and 128 white. Level 0
    // makes everything white, and 255 leaves only pure white. In the last two rows 384 acts as 128
    // and 256 as 0.
    const struct { int level; std::vector<Rgb> greys, colours; } table[] = {
        {0, std::vector<Rgb>(7, kWhite), std::vector<Rgb>(6, kWhite)},
        {255, {kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kWhite}, {kBlack, kBlack, kBlack, kBlack, kBlack, kWhite}},
        {128, {kBlack, kBlack, kBlack, kWhite, kWhite, kWhite, kWhite}, {kBlack, kBlack, kBlack, kWhite, kWhite, kWhite}},
        // The library takes the low byte of the level.
        {256 + 128, {kBlack, kBlack, kBlack, kWhite, kWhite, kWhite, kWhite}, {kBlack, kBlack, kBlack, kWhite, kWhite, kWhite}},
        {256, std::vector<Rgb>(7, kWhite), std::vector<Rgb>(6, kWhite)},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.level);
        Image grey(ThresholdImage(Grey8(greys), Threshold(row.level)));
        ASSERT_TRUE(grey);
        EXPECT_EQ(FreeImage_GetBPP(grey.get()), 1u);
        EXPECT_EQ(Colours(grey.get()), row.greys);
        // Colour input is judged by its luminance, not by its brightest channel: pure red weighs
        // about 54 and pure blue about 18, so both are black at level 128.
        for (int bpp : {24, 32}) {
            Image colour(ThresholdImage(FromColours(colours, bpp), Threshold(row.level)));
            ASSERT_TRUE(colour);
            EXPECT_EQ(FreeImage_GetBPP(colour.get()), 1u);
            EXPECT_EQ(Colours(colour.get()), row.colours) << bpp;
        }
    }
}

TEST(ThresholdImage, AfterGreyscaleOnlyBlackAndWhiteRemain)
{
    AppSettings s = GreyOn();
    s.doImageThreshold = 1;
    s.imageThreshold = 128;
    // Greyscale runs first and hands its 8-bit result to the threshold; both steps read their own
    // switch from the same settings.
    Image img(ThresholdImage(GreyscaleImage(Pattern(16, 16), s), s));
    ASSERT_TRUE(img);
    EXPECT_EQ(FreeImage_GetBPP(img.get()), 1u);
    int black = 0, white = 0;
    for (const Rgb& c : Colours(img.get())) {
        if (c == kBlack) ++black;
        else if (c == kWhite) ++white;
        else ADD_FAILURE() << "grey pixel left";
    }
    // Both counts must be above zero, or an image turned entirely black or white would pass.
    EXPECT_GT(black, 0);
    EXPECT_GT(white, 0);
}

TEST(ThresholdImage, OffOrMissingPassesThrough)
{
    Image img = Pattern(4, 4);
    FIBITMAP* original = img.get();
    AppSettings s = Threshold(10);
    s.doImageThreshold = 0;
    img = ThresholdImage(std::move(img), s);
    EXPECT_EQ(img.get(), original);
    EXPECT_EQ(ThresholdImage(nullptr, Threshold(10)), nullptr);
}

// ---- wide and unconvertible images -------------------------------------------------------------

TEST(ColourOperations, SixteenBitChannelsAreNarrowedFirst)
{
    Image loaded = LoadPng("basn2c16.png");
    ASSERT_TRUE(loaded);
    ASSERT_EQ(FreeImage_GetBPP(loaded.get()), 48u);
    // The library's own narrowing serves as the reference, because ColourAt cannot read 48-bit
    // pixels. The operations below get clones, since each consumes its image and the loaded one is
    // needed three times.
    Image narrowed(FreeImage_ConvertTo24Bits(loaded.get()));

    Image adjusted(AdjustImageColors(Image(FreeImage_Clone(loaded.get())), Correction(0, 0, 1.0f, true)));
    ASSERT_TRUE(adjusted);
    EXPECT_EQ(FreeImage_GetBPP(adjusted.get()), 24u);
    const Rgb n = ColourAt(narrowed.get(), 5, 9), a = ColourAt(adjusted.get(), 5, 9);
    // The inner parentheses keep the preprocessor from splitting the braced list into separate
    // macro arguments at its commas.
    EXPECT_EQ(a, (Rgb{BYTE(255 - n.r), BYTE(255 - n.g), BYTE(255 - n.b)}));

    Image grey(GreyscaleImage(Image(FreeImage_Clone(loaded.get())), GreyOn()));
    ASSERT_TRUE(grey);
    EXPECT_EQ(FreeImage_GetBPP(grey.get()), 8u);

    Image bw(ThresholdImage(Image(FreeImage_Clone(loaded.get())), Threshold(100)));
    ASSERT_TRUE(bw);
    EXPECT_EQ(FreeImage_GetBPP(bw.get()), 1u);
}

// When the library cannot convert, the image is gone and nothing is left behind.
TEST(ColourOperations, UnconvertibleImageFailsCleanly)
{
    // All three switches are on, so null here means a failed conversion. The caller does not get
    // the original back, as it would with the operation switched off.
    EXPECT_EQ(AdjustImageColors(Image(FreeImage_AllocateT(FIT_COMPLEX, 4, 4)), Correction(10, 0, 1.0f, false)), nullptr);
    EXPECT_EQ(GreyscaleImage(Image(FreeImage_AllocateT(FIT_COMPLEX, 4, 4)), GreyOn()), nullptr);
    EXPECT_EQ(ThresholdImage(Image(FreeImage_AllocateT(FIT_DOUBLE, 4, 4)), Threshold(10)), nullptr);
}

TEST(ColourOperations, CorpusImagesPassEveryOperation)
{
    // In PngSuite names the digit and letter after "basn" give the colour type (0g grey, 2c
    // colour, 3p palette, 4a grey with alpha, 6a colour with alpha) and the last two digits the
    // bits per channel.
    const char* files[] = {"basn0g01.png", "basn0g02.png", "basn0g04.png", "basn0g08.png", "basn3p01.png",
                           "basn3p02.png", "basn3p04.png", "basn3p08.png", "basn4a08.png", "basn2c08.png",
                           "basn6a08.png", "basn2c16.png", "basn6a16.png", "basn4a16.png"};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        Image loaded = LoadPng(file);
        ASSERT_TRUE(loaded);
        const unsigned w = FreeImage_GetWidth(loaded.get()), h = FreeImage_GetHeight(loaded.get());
        // Taken from the loaded bitmap and not from the file name, because the loader decides the
        // depth in memory.
        const unsigned bpp = FreeImage_GetBPP(loaded.get());

        Image adjusted(AdjustImageColors(Image(FreeImage_Clone(loaded.get())), Correction(20, 10, 1.5f, true)));
        ASSERT_TRUE(adjusted);
        EXPECT_EQ(FreeImage_GetWidth(adjusted.get()), w);
        // Depths from 8 to 32 are kept and everything else becomes 24: 1 and 4 bits are widened,
        // 48 and 64 narrowed.
        EXPECT_EQ(FreeImage_GetBPP(adjusted.get()), bpp < 8 || bpp > 32 ? 24u : bpp);

        Image grey(GreyscaleImage(Image(FreeImage_Clone(loaded.get())), GreyOn()));
        ASSERT_TRUE(grey);
        EXPECT_EQ(FreeImage_GetBPP(grey.get()), 8u);
        EXPECT_EQ(FreeImage_GetHeight(grey.get()), h);

        Image bw(ThresholdImage(Image(FreeImage_Clone(loaded.get())), Threshold(128)));
        ASSERT_TRUE(bw);
        EXPECT_EQ(FreeImage_GetBPP(bw.get()), 1u);
        // ASSERT ends the test at the first wrong pixel instead of reporting every one; the trace
        // above names the file.
        for (const Rgb& c : Colours(bw.get())) ASSERT_TRUE(c == kBlack || c == kWhite);
    }
}

}  // namespace
}  // namespace quorvel
