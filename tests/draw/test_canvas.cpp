/*
 * Checks the drawing canvas by reading back single pixels after raster fills, path fills and image
 * drawing, and checks that picture files load. Each test builds its own canvas, so they share no
 * state. A path fill takes its steps in order: source colour, path, then FillPath, which also
 * empties the path. Tolerances stand only where edge coverage, blending or a file format may
 * round. The last test needs a process in which no QCoreApplication exists.
 */
#include "draw/canvas.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

namespace quorvel::draw {
namespace {

TEST(Canvas, SizeMustBePositive)
{
    EXPECT_FALSE(Canvas(0, 5).IsValid());
    EXPECT_FALSE(Canvas(5, -1).IsValid());
    const Canvas c(3, 2);
    ASSERT_TRUE(c.IsValid());
    EXPECT_EQ(c.Image().format(), QImage::Format_ARGB32);
    // A canvas made without a colour starts as transparent black; (2, 1) is the last pixel of 3 x
    // 2.
    EXPECT_EQ(c.Image().pixel(2, 1), 0u);
}

TEST(Canvas, RasterFillKeepsColourAtAnyAlpha)
{
    // A premultiplied store would lose the colour of a nearly transparent pixel.
    Canvas c(4, 4, qRgba(200, 100, 50, 1));
    // Premultiplied at alpha 1, red 200 would be stored as 1 and both 100 and 50 as 0.
    EXPECT_EQ(c.Image().pixel(3, 3), qRgba(200, 100, 50, 1));
    // Fill replaces pixels: blending a colour of alpha 0 would leave the old one in place.
    c.Fill(qRgba(7, 8, 9, 0));
    EXPECT_EQ(c.Image().pixel(0, 0), qRgba(7, 8, 9, 0));
}

TEST(Canvas, RectangleFillIsExactAndClearsThePath)
{
    Canvas c(20, 20);
    c.SetSourceColour(qRgb(255, 0, 0));
    c.AddRectangle(2, 3, 5, 4);
    c.FillPath();
    // The rectangle covers x 2 to 6 and y 3 to 6, so (2, 3) and (6, 6) are its corners and the
    // three zero pixels lie just outside.
    EXPECT_EQ(c.Image().pixel(2, 3), qRgb(255, 0, 0));
    EXPECT_EQ(c.Image().pixel(6, 6), qRgb(255, 0, 0));
    EXPECT_EQ(c.Image().pixel(7, 6), 0u);
    EXPECT_EQ(c.Image().pixel(6, 7), 0u);
    EXPECT_EQ(c.Image().pixel(1, 3), 0u);

    // The next fill starts from an empty path: the red rectangle is not painted again.
    c.SetSourceColour(qRgb(0, 0, 255));
    c.AddRectangle(10, 10, 2, 2);
    c.FillPath();
    // (4, 4) lies only in the first rectangle and would turn blue if its path were still there.
    EXPECT_EQ(c.Image().pixel(4, 4), qRgb(255, 0, 0));
    EXPECT_EQ(c.Image().pixel(11, 11), qRgb(0, 0, 255));
}

TEST(Canvas, PathTextFillIsAntialiasedAlongTheDiagonal)
{
    Canvas c(10, 10);
    c.SetSourceColour(qRgb(0, 255, 0));
    // The offsets give corners (0, 0), (10, 0) and (0, 10), so the slanted edge is x + y = 10.
    // Pixel (4, 5) reaches from sum 9 to sum 11 and is cut in half.
    ASSERT_TRUE(c.AddPathText(QStringLiteral("M 0 0 l 10 0 l -10 10 Z")));
    c.FillPath();
    EXPECT_EQ(c.Image().pixel(6, 1), qRgb(0, 255, 0));  // inside the upper-left triangle
    EXPECT_EQ(qAlpha(c.Image().pixel(6, 6)), 0);        // beyond the diagonal
    // A pixel the diagonal cuts in half is half covered.
    EXPECT_NEAR(qAlpha(c.Image().pixel(4, 5)), 128, 20);
    // Coverage goes into alpha alone; the stored colour stays at full strength.
    EXPECT_EQ(qGreen(c.Image().pixel(4, 5)), 255);

    EXPECT_FALSE(c.AddPathText(QStringLiteral("M 1")));
}

TEST(Canvas, ImageDrawnWithConstantAlpha)
{
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(qRgba(240, 120, 60, 255));
    Canvas c(6, 6);
    c.DrawImage(picture, 2, 2, 128);
    EXPECT_EQ(c.Image().pixel(1, 1), 0u);
    const QRgb p = c.Image().pixel(3, 3);
    // On a transparent ground the constant alpha becomes the pixel's alpha and the colour stays.
    EXPECT_NEAR(qAlpha(p), 128, 1);
    EXPECT_NEAR(qRed(p), 240, 2);
    EXPECT_NEAR(qGreen(p), 120, 2);
    EXPECT_NEAR(qBlue(p), 60, 2);

    // Over an opaque black ground the same alpha halves the colour instead.
    Canvas black(6, 6, qRgb(0, 0, 0));
    black.DrawImage(picture, 0, 0, 128);
    const QRgb q = black.Image().pixel(0, 0);
    EXPECT_EQ(qAlpha(q), 255);
    // 240 * 128 / 255 is about 120, and blue 60 becomes about 30.
    EXPECT_NEAR(qRed(q), 120, 2);
    EXPECT_NEAR(qBlue(q), 30, 2);
}

TEST(Canvas, GreyFilter)
{
    struct Case { QRgb in; int grey; };
    // The weights 77, 150 and 29 add up to 256, so white stays 255; the shift drops the fraction,
    // as in 29 * 255 >> 8 = 28.
    const Case cases[] = {
        {qRgba(255, 0, 0, 255), 76},   // 77 * 255 >> 8
        {qRgba(0, 255, 0, 200), 149},  // 150 * 255 >> 8
        {qRgba(0, 0, 255, 3), 28},
        {qRgba(255, 255, 255, 255), 255},
        {qRgba(10, 20, 30, 0), (77 * 10 + 150 * 20 + 29 * 30) >> 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GreyPixel(c.in), qRgba(c.grey, c.grey, c.grey, qAlpha(c.in))) << std::hex << c.in;
    }

    QImage picture(2, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgb(200, 100, 50));
    picture.setPixel(1, 0, qRgb(0, 0, 0));
    Canvas c(2, 1);
    // The filter changes the pixels on their way to the canvas; at alpha 255 they arrive
    // unblended.
    c.DrawImage(picture, 0, 0, 255, GreyPixel);
    const int grey = (77 * 200 + 150 * 100 + 29 * 50) >> 8;
    EXPECT_EQ(c.Image().pixel(0, 0), qRgb(grey, grey, grey));
    EXPECT_EQ(c.Image().pixel(1, 0), qRgb(0, 0, 0));
}

TEST(Canvas, LoadsPictureFilesOfSeveralFormats)
{
    test::TempDir dir;
    QImage source(7, 5, QImage::Format_RGB32);
    source.fill(qRgb(30, 60, 90));
    for (const char* format : {"png", "jpg", "bmp", "ppm"}) {
        const QString path = dir.file(QStringLiteral("mark.") + QString::fromLatin1(format));
        ASSERT_TRUE(source.save(path, format)) << format;
        const QImage loaded = LoadPicture(path);
        ASSERT_FALSE(loaded.isNull()) << format;
        EXPECT_EQ(loaded.size(), source.size()) << format;
        // The margin of 6 leaves room for JPEG loss.
        EXPECT_NEAR(qGreen(loaded.pixel(3, 2)), 60, 6) << format;
    }
    const QString broken = dir.file(QStringLiteral("broken.png"));
    // A PNG signature with no valid chunk after it: 19 characters and the closing NUL make the 20
    // bytes.
    test::WriteFile(broken, QByteArray("\x89PNG\r\n\x1a\n not really", 20));
    EXPECT_TRUE(LoadPicture(broken).isNull());
    EXPECT_TRUE(LoadPicture(dir.file(QStringLiteral("absent.png"))).isNull());
}

TEST(Canvas, RasterAndVectorDrawingNeedNoApplication)
{
    // The frame and the picture watermark run in console conversions that never
    // start Qt's GUI layer; nothing here may require or create it.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    Canvas c(8, 8);
    c.SetSourceColour(qRgb(1, 2, 3));
    c.AddRectangle(0, 0, 8, 8);
    c.FillPath();
    QImage picture(2, 2, QImage::Format_ARGB32);
    picture.fill(qRgb(9, 9, 9));
    c.DrawImage(picture, 1, 1, 255, GreyPixel);
    // Grey 9 passes the filter unchanged, as 9 * 256 >> 8 = 9.
    EXPECT_EQ(c.Image().pixel(1, 1), qRgb(9, 9, 9));
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

}  // namespace
}  // namespace quorvel::draw
