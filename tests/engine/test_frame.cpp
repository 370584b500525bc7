/*
 * Checks how DrawFrame paints coloured bands over the edges of an image: which pixels each side
 * owns, how corners are split, how opacity blends, and what happens with odd settings. Each test
 * builds a flat image and a settings object, hands the image over in an ImagePtr, and takes the
 * raw pointer back with release(), after which the test must unload it. Results are read pixel by
 * pixel, counted from the top-left corner.
 */
#include "engine/drawing/frame.h"

#include "image_support.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <cstdlib>
#include <ostream>

namespace quorvel {
namespace {

using quorvel::test::Rgb;

// The caller owns the returned bitmap. RGBQUAD is filled in the order blue, green, red, which is
// how FreeImage lays it out on little-endian machines.
FIBITMAP* SolidImage(int width, int height, int bpp, Rgb colour)
{
    FIBITMAP* dib = FreeImage_Allocate(width, height, bpp);
    RGBQUAD q{static_cast<BYTE>(colour.b), static_cast<BYTE>(colour.g), static_cast<BYTE>(colour.r), 255};
    FreeImage_FillBackground(dib, &q, 0);
    return dib;
}

// x, y from the top-left corner.
Rgb At(FIBITMAP* dib, int x, int y)
{
    RGBQUAD q{};
    FreeImage_GetPixelColor(dib, x, FreeImage_GetHeight(dib) - 1 - y, &q);
    return {q.rgbRed, q.rgbGreen, q.rgbBlue};
}

// The arguments run left, right, top, bottom. The reset has to come before the assignments, or it
// would overwrite them. Tests that expect pure colours without setting an opacity rely on the one
// the reset leaves.
AppSettings FrameSettings(int left, int right, int top, int bottom)
{
    AppSettings s;
    ResetSettings(s, true);
    s.doFrame = 1;
    s.solidLeft = left;
    s.solidRight = right;
    s.solidTop = top;
    s.solidBottom = bottom;
    return s;
}

constexpr Rgb Red{255, 0, 0}, Green{0, 255, 0}, Blue{0, 0, 255}, Yellow{255, 255, 0}, White{255, 255, 255};
constexpr Rgb Grey{128, 128, 128};

struct Probe {
    int x, y;
    Rgb colour;
};

// Uses EXPECT, so one run reports every wrong probe with its position.
void ExpectPixels(FIBITMAP* dib, std::initializer_list<Probe> probes)
{
    for (const Probe& p : probes) EXPECT_EQ(At(dib, p.x, p.y), p.colour) << "at " << p.x << "," << p.y;
}

// The pointer comparison shows that the same bitmap comes back, still 32 bits deep, although all
// four widths are set.
TEST(Frame, OffLeavesTheImageAlone)
{
    AppSettings s = FrameSettings(10, 10, 10, 10);
    s.doFrame = 0;
    FIBITMAP* image = SolidImage(20, 20, 32, Grey);
    EXPECT_EQ(DrawFrame(ImagePtr(image), 20, 20, s).release(), image);
    EXPECT_EQ(FreeImage_GetBPP(image), 32u);
    FreeImage_Unload(image);
}

TEST(Frame, AnyNonZeroValueWidensTo24BitsOnly)
{
    struct Case { int doFrame; int width; int bpp; };
    // Zero widths draw nothing; a value other than 1 draws no frame at all.
    for (const Case c : {Case{1, 0, 32}, Case{1, 0, 8}, Case{2, 10, 32}, Case{7, 10, 32}}) {
        AppSettings s = FrameSettings(c.width, c.width, c.width, c.width);
        s.doFrame = static_cast<int8_t>(c.doFrame);
        s.solidLeftColor = s.solidTopColor = QStringLiteral("FF0000");
        FIBITMAP* image = DrawFrame(ImagePtr(SolidImage(30, 20, c.bpp, Grey)), 30, 20, s).release();
        // A failed assertion leaves the test at once. As the pointer is null then, there is
        // nothing left to unload.
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(FreeImage_GetBPP(image), 24u) << c.doFrame;
        ExpectPixels(image, {{0, 0, Grey}, {29, 19, Grey}, {0, 19, Grey}, {15, 10, Grey}});
        FreeImage_Unload(image);
    }
}

TEST(Frame, LeftAndTopSplitTheirCornerAlongTheDiagonal)
{
    AppSettings s = FrameSettings(10, 0, 10, 0);
    s.solidLeftColor = QStringLiteral("FF0000");
    s.solidTopColor = QStringLiteral("0000ff");
    FIBITMAP* image = DrawFrame(ImagePtr(SolidImage(100, 100, 24, Grey)), 100, 100, s).release();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(FreeImage_GetBPP(image), 24u);
    // The corner is the square from 0,0 to 9,9. Where x is greater than y it belongs to the top,
    // as at 7,2; where y is greater it belongs to the left, as at 2,7.
    ExpectPixels(image, {
        {7, 2, Blue}, {9, 0, Blue}, {2, 7, Red}, {0, 9, Red},       // the two halves of the corner
        {50, 5, Blue}, {99, 9, Blue}, {5, 50, Red}, {9, 99, Red},   // the bands run to the far edges
        {50, 10, Grey}, {10, 50, Grey}, {50, 50, Grey}, {99, 99, Grey},
    });
    // The diagonal itself is shared by both colours.
    const Rgb seam = At(image, 4, 4);
    // Loose bounds, because the exact mix on the seam depends on how the edges are smoothed.
    EXPECT_GT(seam.r, 60);
    EXPECT_GT(seam.b, 60);
    EXPECT_EQ(seam.g, 0);
    FreeImage_Unload(image);
}

TEST(Frame, FourSidesWithTheirOwnWidthsAndColours)
{
    AppSettings s = FrameSettings(4, 6, 3, 5);
    s.solidLeftColor = QStringLiteral("FF0000");
    s.solidRightColor = QStringLiteral("00FF00");
    s.solidTopColor = QStringLiteral("0000FF");
    s.solidBottomColor = QStringLiteral("FFFF00");
    FIBITMAP* image = DrawFrame(ImagePtr(SolidImage(60, 40, 24, White)), 60, 40, s).release();
    ASSERT_NE(image, nullptr);
    // On 60 by 40 pixels the right band starts at 60 - 6 = 54 and the bottom band at 40 - 5 = 35.
    // Corners are not square, so depth counts relative to each width: the centre of 55,0 lies
    // 4.5/6 into the right side but 0.5/3 into the top, which makes it blue.
    ExpectPixels(image, {
        // bands
        {30, 0, Blue}, {30, 2, Blue}, {30, 3, White},
        {59, 20, Green}, {54, 20, Green}, {53, 20, White},
        {30, 39, Yellow}, {30, 35, Yellow}, {30, 34, White},
        {0, 20, Red}, {3, 20, Red}, {4, 20, White},
        // each corner split between its two sides
        {55, 0, Blue}, {59, 2, Green},
        {59, 36, Green}, {55, 39, Yellow},
        {3, 39, Yellow}, {0, 36, Red},
        {3, 0, Blue}, {0, 2, Red},
        {30, 20, White},
    });
    FreeImage_Unload(image);
}

TEST(Frame, OpacityBlendsTheWholeFrame)
{
    AppSettings s = FrameSettings(5, 5, 5, 5);
    s.solidOpacity = 128;
    s.solidLeftColor = s.solidRightColor = s.solidTopColor = s.solidBottomColor = QStringLiteral("FF0000");
    FIBITMAP* image = DrawFrame(ImagePtr(SolidImage(30, 30, 24, Rgb{0, 0, 200})), 30, 30, s).release();
    ASSERT_NE(image, nullptr);
    // Full red at 128/255 over blue 200 gives red 128 and blue about 100. The probes 27,27 and 0,0
    // sit on corner diagonals, where blending two sides one after the other would lift red to
    // about 192. The colour in these probes is unused.
    for (const Probe p : {Probe{2, 15, {}}, Probe{15, 2, {}}, Probe{27, 27, {}}, Probe{0, 0, {}}}) {
        const Rgb c = At(image, p.x, p.y);
        EXPECT_NEAR(c.r, 128, 2) << p.x << "," << p.y;
        EXPECT_NEAR(c.b, 100, 2) << p.x << "," << p.y;
        EXPECT_EQ(c.g, 0);
    }
    EXPECT_EQ(At(image, 15, 15), (Rgb{0, 0, 200}));
    FreeImage_Unload(image);
}

TEST(Frame, OversizedSidesOrAWrongSizeStillGiveTheImage)
{
    struct Case { int left, right, top, bottom, width, height; };
    // In turn: left and right add up to 120 of 100 pixels, top and bottom to 80 of 50, and the
    // stated width is 90 for an image 100 wide. Size and depth are checked, pixels are not.
    for (const Case c : {Case{60, 60, 5, 5, 100, 50}, Case{5, 5, 40, 40, 100, 50}, Case{5, 5, 5, 5, 90, 50}}) {
        AppSettings s = FrameSettings(c.left, c.right, c.top, c.bottom);
        FIBITMAP* image = DrawFrame(ImagePtr(SolidImage(100, 50, 32, Grey)), c.width, c.height, s).release();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(FreeImage_GetBPP(image), 24u);
        EXPECT_EQ(FreeImage_GetWidth(image), 100u);
        EXPECT_EQ(FreeImage_GetHeight(image), 50u);
        FreeImage_Unload(image);
    }
}

TEST(Frame, ExtremeWidthsGiveAFramedImageWithoutOverflow)
{
    // Run under UBSan by scripts/sanitize.sh: the band arithmetic must not overflow.
    const int32_t lo = INT32_MIN, hi = INT32_MAX;
    struct Case { int32_t left, right, top, bottom; };
    // Two sides of INT32_MAX add up to more than 32 bits can hold as a signed number, and negative
    // extremes push the other way. Only the size of the result is asserted.
    for (const Case c : {Case{lo, lo, lo, lo}, Case{hi, hi, hi, hi}, Case{lo, hi, lo, hi}, Case{hi, 0, 0, lo},
                         Case{lo, 5, hi, 5}}) {
        AppSettings s = FrameSettings(c.left, c.right, c.top, c.bottom);
        FIBITMAP* image = DrawFrame(ImagePtr(SolidImage(64, 32, 24, Grey)), 64, 32, s).release();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(FreeImage_GetWidth(image), 64u);
        EXPECT_EQ(FreeImage_GetHeight(image), 32u);
        FreeImage_Unload(image);
    }
    // Widths of a few hundred million still draw as they always did: all frame.
    AppSettings s = FrameSettings(1 << 27, 1 << 27, 1 << 27, 1 << 27);
    FIBITMAP* image = DrawFrame(ImagePtr(SolidImage(64, 32, 24, Grey)), 64, 32, s).release();
    ASSERT_NE(image, nullptr);
    EXPECT_NE(At(image, 32, 16), Grey);
    FreeImage_Unload(image);
}

}  // namespace
}  // namespace quorvel
