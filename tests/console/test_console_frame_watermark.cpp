// Frames and watermarks as a console user gets them: the written DDS is decoded
// by an independent reader (Pillow) and checked in flat regions, where block
// compression keeps colours within a few levels.

#include "console_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <cstdlib>
#include <ostream>

using namespace quorvel::test;

namespace {

// Allowed difference per colour channel, in both directions: an expected 191 accepts 183 to 199.
constexpr int Tolerance = 8;

struct Probe {
    int x, y;
    QRgb colour;
};

// Each test runs the same chain: Png writes a flat input, Convert runs the console program on it,
// Dds names the result, Decode turns that into an image and ExpectNear samples it. Flat colours
// matter, since block compression would blur detailed input beyond the tolerance.
class ConsoleFrameWatermark : public ConsoleFixture {
protected:

    QString Png(const QString& name, int width, int height, QRgb colour)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = work.file(name);
        // EXPECT and not ASSERT, because ASSERT returns without a value and so does not compile in
        // a function that returns one.
        EXPECT_TRUE(image.save(path));
        return path;
    }
    RunResult Convert(const QString& input, QStringList options)
    {
        // Prepending runs backwards, so the final order is -i, input, -o, out, then the options.
        // The list is taken by value, which leaves the caller's copy unchanged. Without -q the
        // summary line that the tests look for is printed.
        options.prepend(out);
        options.prepend(QStringLiteral("-o"));
        options.prepend(input);
        options.prepend(QStringLiteral("-i"));
        return RunQuorvel(options, home.path());
    }
    QString Dds(const QString& base) const { return out + u'/' + base + QStringLiteral(".dds"); }
    // Decoded by Pillow into a PNG, read back as RGBA.
    QImage Decode(const QString& dds)
    {
        const QString png = work.file(QFileInfo(dds).completeBaseName() + QStringLiteral("-decoded.png"));
        EXPECT_TRUE(DecodeDdsToPng(dds, png)) << dds.toStdString();
        return QImage(png).convertToFormat(QImage::Format_ARGB32);
    }
    // Compares red, green and blue but not alpha. Every probe is checked even after one fails, and
    // each point must lie inside the image.
    static void ExpectNear(const QImage& image, std::initializer_list<Probe> probes)
    {
        for (const Probe& p : probes) {
            const QRgb got = image.pixel(p.x, p.y);
            const bool near = std::abs(qRed(got) - qRed(p.colour)) <= Tolerance &&
                              std::abs(qGreen(got) - qGreen(p.colour)) <= Tolerance &&
                              std::abs(qBlue(got) - qBlue(p.colour)) <= Tolerance;
            EXPECT_TRUE(near) << "at " << p.x << "," << p.y << " got " << std::hex << got << " want " << p.colour;
        }
    }
};

constexpr QRgb Red = 0xffff0000, Blue = 0xff0000ff, Grey = 0xff808080, White = 0xffffffff;

TEST_F(ConsoleFrameWatermark, MitredFrameAndItsOpacity)
{
    const QString input = Png(QStringLiteral("x.png"), 100, 100, Grey);
    // Only two sides are set, so the probe at (97, 97) also shows that the right and bottom edges
    // stay free of a frame.
    const QStringList sides{QStringLiteral("--fr-solid-left=10"), QStringLiteral("--fr-solid-left-color=FF0000"),
                            QStringLiteral("--fr-solid-top=10"), QStringLiteral("--fr-solid-top-color=0000FF")};
    RunResult r = Convert(input, sides);
    ASSERT_TRUE(r.out.contains(QStringLiteral("Files converted: 1 of 1"))) << r.out.toStdString();
    QImage image = Decode(Dds(QStringLiteral("x")));
    ASSERT_EQ(image.size(), QSize(100, 100));
    // The top-left corner splits along its diagonal: blue above, red below.
    ExpectNear(image, {{6, 1, Blue}, {1, 6, Red}, {50, 5, Blue}, {5, 50, Red}, {50, 50, Grey}, {97, 97, Grey}});

    // At opacity 128 the frame covers 128/255 of the grey below it: red becomes about 255 x 0.502
    // + 128 x 0.498 = 191, and the other two channels 128 x 0.498 = 64. The input name is the
    // same, so this run replaces the first x.dds.
    r = Convert(input, sides + QStringList{QStringLiteral("--fr-solid-opacity=128")});
    ASSERT_TRUE(r.out.contains(QStringLiteral("Files converted: 1 of 1"))) << r.out.toStdString();
    image = Decode(Dds(QStringLiteral("x")));
    ExpectNear(image, {{5, 50, qRgb(191, 64, 64)}, {50, 5, qRgb(64, 64, 191)}, {50, 50, Grey}});
}

TEST_F(ConsoleFrameWatermark, PictureLandsAtItsCornerOrInsideTheFrame)
{
    const QString input = Png(QStringLiteral("photo.png"), 640, 480, White);
    const QString mark = Png(QStringLiteral("mark.png"), 100, 20, Red);
    struct Case { QStringList options; int left, top; };
    // With the offsets of 10, the 100 x 20 mark starts at 640 - 100 - 10 = 530 and 480 - 20 - 10 =
    // 450. Measured from inside a frame 5 wide, both move in by 5 more. The second case names no
    // position, so it also relies on bottom right being the default.
    const Case cases[] = {
        {{QStringLiteral("--wm-image-position=BOTTOMRIGHT")}, 530, 450},
        {{QStringLiteral("--wm-image-boundary=FRAME"), QStringLiteral("--fr-solid-left=5"), QStringLiteral("--fr-solid-right=5"),
          QStringLiteral("--fr-solid-top=5"), QStringLiteral("--fr-solid-bottom=5")},
         525, 445},
    };
    for (const Case& c : cases) {
        const RunResult r = Convert(input, QStringList{QStringLiteral("--wm-image=") + mark} + c.options);
        ASSERT_TRUE(r.out.contains(QStringLiteral("Files converted: 1 of 1"))) << r.out.toStdString();
        const QImage image = Decode(Dds(QStringLiteral("photo")));
        ASSERT_EQ(image.size(), QSize(640, 480));
        // r2 and b are the last covered column and row, hence 99 and 19: for the first case 629
        // and 469. The probes one pixel further out must be white, which pins down the position
        // and the size together.
        const int l = c.left, t = c.top, r2 = c.left + 99, b = c.top + 19;
        ExpectNear(image, {
            {l, t, Red}, {r2, b, Red}, {l + 50, t + 10, Red},
            {l - 1, t + 10, White}, {r2 + 1, t + 10, White}, {l + 50, t - 1, White}, {l + 50, b + 1, White},
            {320, 240, White},
        });
    }
}

TEST_F(ConsoleFrameWatermark, LargePictureIsCutAndBrokenPictureIsLeftOut)
{
    const QString input = Png(QStringLiteral("photo.png"), 640, 480, White);
    const QString big = Png(QStringLiteral("big.png"), 800, 600, Red);
    RunResult r = Convert(input, {QStringLiteral("--wm-image=") + big});
    ASSERT_TRUE(r.out.contains(QStringLiteral("Files converted: 1 of 1"))) << r.out.toStdString();
    QImage image = Decode(Dds(QStringLiteral("photo")));
    // Cut to 630 x 470 and placed at the bottom-right corner's offsets: from (0, 0).
    ExpectNear(image, {{0, 0, Red}, {629, 469, Red}, {630, 469, White}, {629, 470, White}, {639, 479, White}});

    const QString broken = work.file(QStringLiteral("broken.png"));
    // The length is explicit: 8 signature bytes plus 21 of text. The file therefore starts like a
    // real PNG and fails only in what follows.
    WriteFile(broken, QByteArray("\x89PNG\r\n\x1a\nthis is not a picture", 29));
    r = Convert(input, {QStringLiteral("--wm-image=") + broken});
    ASSERT_TRUE(r.out.contains(QStringLiteral("Files converted: 1 of 1"))) << r.out.toStdString();
    image = Decode(Dds(QStringLiteral("photo")));
    // The run before left red at (0, 0) in the same photo.dds, so white there shows that the file
    // was written anew without a watermark.
    ExpectNear(image, {{0, 0, White}, {580, 460, White}, {620, 470, White}});
}

TEST_F(ConsoleFrameWatermark, TextMacrosExpandAndLineBreaks)
{
    const QString input = Png(QStringLiteral("Photo.png"), 320, 240, White);
    // An opaque black box makes the watermark's extent measurable on the white picture, whatever
    // the glyphs look like.
    const QStringList box{QStringLiteral("--wm-back-opacity=255"), QStringLiteral("--wm-back-color=000000"),
                          QStringLiteral("--wm-font-color=FF0000"), QStringLiteral("--wm-text-padding=4"),
                          QStringLiteral("--wm-font=Arial")};
    struct Drawn {
        QRect box;
        QByteArray dds;
    };
    // Converts with the given text and returns the extent of the box and the raw file. Both are
    // taken at once, since the next call overwrites Photo.dds.
    auto draw = [&](const QString& text) {
        const RunResult r = Convert(input, QStringList{QStringLiteral("--wm-text=") + text} + box);
        EXPECT_TRUE(r.out.contains(QStringLiteral("Files converted: 1 of 1"))) << r.out.toStdString();
        const QImage image = Decode(Dds(QStringLiteral("Photo")));
        // The black box is the one dark area; its far corner sits at the offsets (10, 10).
        Drawn drawn{{}, ReadFile(Dds(QStringLiteral("Photo")))};
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Red text has a grey value of 87 and white 255, so only the black background
                // counts as dark. The union grows to the bounding rectangle, text included, and
                // stays empty if no box was drawn.
                if (qGray(image.pixel(x, y)) < 64) drawn.box |= QRect(x, y, 1, 1);
            }
        }
        return drawn;
    };

    // The year is read before the two conversions and checked again after them; a run across New
    // Year could expand the macro to a different year than the literal.
    const int year = QDate::currentDate().year();
    const Drawn macros = draw(QStringLiteral("Mark %filename% - %yyyy%"));
    const Drawn literal = draw(QStringLiteral("Mark Photo - %1").arg(year));
    if (QDate::currentDate().year() != year) GTEST_SKIP() << "the year changed during the test";
    ASSERT_FALSE(macros.box.isEmpty());
    // The offsets leave 10 free pixels on each side, so the last covered pixel is 320 - 10 - 1 =
    // 309 across and 240 - 10 - 1 = 229 down.
    EXPECT_EQ(macros.box.bottomRight(), QPoint(309, 229));
    EXPECT_EQ(macros.box, literal.box);
    EXPECT_EQ(macros.dds, literal.dds);  // the same text drawn, literal case kept

    const Drawn one = draw(QStringLiteral("Photo"));
    const Drawn two = draw(QStringLiteral("Photo%EOL%Photo"));
    ASSERT_FALSE(one.box.isEmpty());
    EXPECT_EQ(two.box.width(), one.box.width());
    // The 8 is the padding of 4 above and below. A box 28 high holds a line of 20, so two lines
    // need 2 x 20 + 8 = 48. Both lines are the same word, which is why the width must not change.
    EXPECT_EQ(two.box.height() - 8, 2 * (one.box.height() - 8));  // two lines inside the padding
    EXPECT_EQ(two.box.bottomRight(), QPoint(309, 229));
}

TEST_F(ConsoleFrameWatermark, UnknownFontStopsTheRun)
{
    const QString input = Png(QStringLiteral("photo.png"), 32, 32, White);
    const RunResult r = Convert(input, {QStringLiteral("--wm-text=Mark"), QStringLiteral("--wm-font=NoSuchFontXyz")});
    // The message is expected on standard output, and the missing "Converting..." together with
    // the empty folder shows that the font is checked before the first file is started.
    EXPECT_TRUE(r.out.contains(QStringLiteral("Error: Invalid watermark font"))) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("Converting...")));
    EXPECT_TRUE(FilesIn(out).isEmpty());
}

}  // namespace
