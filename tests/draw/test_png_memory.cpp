/*
 * Checks the way from a QImage through PNG bytes in memory to a FreeImage bitmap, and that input
 * which cannot be used gives an empty array or a null pointer. The bitmaps belong to the caller,
 * who releases them with FreeImage_Unload.
 */
#include "draw/png_memory.h"

#include <gtest/gtest.h>

namespace quorvel::draw {
namespace {

TEST(PngMemory, RoundTripIntoFreeImageKeepsEveryChannel)
{
    // Alpha 0 and 1 pixels keep their colour: nothing is premultiplied on the way.
    QImage image(5, 3, QImage::Format_ARGB32);
    for (int y = 0; y < 3; ++y) {
        // Each channel follows its own formula, so swapped channels or rows show up. Alpha wraps
        // at x = 4, where it runs 252, 1, 6.
        for (int x = 0; x < 5; ++x) image.setPixel(x, y, qRgba(x * 50, y * 100, 7 + x + y, (x * 63 + y * 5) % 256));
    }
    image.setPixel(0, 0, qRgba(200, 100, 50, 0));
    image.setPixel(1, 0, qRgba(201, 101, 51, 1));

    const QByteArray png = EncodePng(image);
    ASSERT_TRUE(png.startsWith("\x89PNG"));
    FIBITMAP* dib = LoadPngFromMemory(png);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(FreeImage_GetBPP(dib), 32u);
    ASSERT_EQ(FreeImage_GetWidth(dib), 5u);
    ASSERT_EQ(FreeImage_GetHeight(dib), 3u);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            RGBQUAD q;
            // FreeImage rows run bottom-up.
            ASSERT_TRUE(FreeImage_GetPixelColor(dib, x, 2 - y, &q));
            const QRgb want = image.pixel(x, y);
            EXPECT_EQ(qRgba(q.rgbRed, q.rgbGreen, q.rgbBlue, q.rgbReserved), want) << x << "," << y;
        }
    }
    FreeImage_Unload(dib);

    FIBITMAP* direct = ToFreeImage(image);
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(FreeImage_GetWidth(direct), 5u);
    FreeImage_Unload(direct);
}

TEST(PngMemory, FailuresGiveNothing)
{
    EXPECT_TRUE(EncodePng(QImage()).isEmpty());
    EXPECT_EQ(ToFreeImage(QImage()), nullptr);
    EXPECT_EQ(LoadPngFromMemory(QByteArray()), nullptr);
    // The signature's 8 bytes and 7 of garbage: it looks like a PNG but holds no chunk.
    EXPECT_EQ(LoadPngFromMemory(QByteArray("\x89PNG\r\n\x1a\ngarbage", 15)), nullptr);
}

}  // namespace
}  // namespace quorvel::draw
