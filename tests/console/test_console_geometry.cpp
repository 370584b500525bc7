// Geometry and colour options end to end: the built quorvel writes a DDS, an
// independent reader (Pillow) decodes it, and the pixels are checked.
//
// The texture is block compressed: a 4x4 block of one colour keeps that colour
// up to RGB565 quantisation (at most 4 per channel). Inputs are therefore made
// of flat regions aligned to 4-pixel blocks, points are sampled inside them,
// and a tolerance of 8 per channel leaves margin for the encoder's rounding
// while every expected change is far larger than that.

#include "image_support.h"
#include "console_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <FreeImage.h>

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

using namespace quorvel::test;

namespace {

// The bound is inclusive. Other checks build on it: the alpha test of the slanted turn subtracts
// it from 255 and the correction test doubles it, so a new value moves those limits too.
constexpr int kTolerance = 8;

using quorvel::test::Image;
using quorvel::test::Rgb;

// Channels are compared one by one, so one channel out of range is enough to fail: against (200,
// 10, 10), (208, 2, 10) passes and (209, 10, 10) does not.
bool Near(Rgb a, Rgb b, int tolerance = kTolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// The lambda hides the third parameter of Near, since EXPECT_PRED2 calls its predicate with
// exactly two arguments. A braced colour passed here needs parentheses of its own, or the
// preprocessor splits it at the commas.
#define EXPECT_NEAR_RGB(actual, expected) EXPECT_PRED2(([](Rgb a, Rgb e) { return Near(a, e); }), actual, expected)

// An input image described top-down: colourAt(x, y) with y = 0 the top row.
Image MakeImage(int w, int h, const std::function<Rgb(int, int)>& colourAt)
{
    // 24 bits carry no alpha, so the picture written from this is fully opaque.
    Image img(FreeImage_Allocate(w, h, 24));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb c = colourAt(x, y);
            // The casts keep only the low byte, so colourAt has to stay within 0 to 255 or a
            // channel wraps round.
            RGBQUAD q{BYTE(c.b), BYTE(c.g), BYTE(c.r), 255};
            // FreeImage counts rows from the bottom. In a picture 100 high, top row 0 is stored as
            // row 99; the same formula in Decoded undoes it.
            FreeImage_SetPixelColor(img.get(), x, h - 1 - y, &q);
        }
    return img;
}

// The decoded texture, read top-down.
class Decoded {
public:
    // Null is accepted and stands for a failed conversion or decoding; check valid() before
    // sampling pixels.
    explicit Decoded(FIBITMAP* b) : image_(b) {}
    bool valid() const { return image_ != nullptr; }
    int width() const { return int(FreeImage_GetWidth(image_.get())); }
    int height() const { return int(FreeImage_GetHeight(image_.get())); }
    Rgb at(int x, int y) const
    {
        // Zeroed first, because a read outside the picture fails without filling q and then counts
        // as black instead of stack garbage.
        RGBQUAD q{};
        FreeImage_GetPixelColor(image_.get(), x, height() - 1 - y, &q);
        return {q.rgbRed, q.rgbGreen, q.rgbBlue};
    }
    // Depends on Decode having widened the bitmap to 32 bits: for a 24-bit one FreeImage leaves
    // rgbReserved alone and this would give 0.
    int alphaAt(int x, int y) const
    {
        RGBQUAD q{};
        FreeImage_GetPixelColor(image_.get(), x, height() - 1 - y, &q);
        return q.rgbReserved;
    }
    std::vector<Rgb> all() const
    {
        // Row by row from the top, so pixel (x, y) lands at index y * width + x. The flip test
        // indexes the result that way. A null bitmap has size 0 and gives an empty vector.
        std::vector<Rgb> out;
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x) out.push_back(at(x, y));
        return out;
    }
private:
    Image image_;
};

// Carries a picture through the whole round trip: WriteInput saves it as PNG, Convert runs the
// program on it, Decode turns the DDS back into pixels. Failures are recorded with EXPECT, since
// ASSERT cannot be used in a function that returns a value, and are passed on as an empty path or
// an invalid Decoded for the caller to test.
class ConsoleGeometry : public ConsoleFixture {
protected:

    // PNG is lossless, so the program reads exactly the pixels the test drew. With the default
    // name a second call in the same test replaces the first input.
    QString WriteInput(FIBITMAP* image, const QString& name = QStringLiteral("in.png"))
    {
        const QString path = work.file(name);
        EXPECT_TRUE(FreeImage_Save(FIF_PNG, image, path.toUtf8().constData(), PNG_DEFAULT));
        return path;
    }

    // Converts `input` with `options`; returns the written DDS or an empty path.
    QString Convert(const QString& input, const QStringList& options)
    {
        // Emptying the folder first means that a DDS found afterwards was written by this run and
        // not left by an earlier one with the same name.
        for (const QString& f : FilesIn(out)) QFile::remove(out + u'/' + f);
        const RunResult r = RunQuorvel(QStringList{QStringLiteral("-i"), input, QStringLiteral("-o"), out} + options, home.path());
        EXPECT_EQ(r.exitCode, 0);
        // The exit code alone proves little, as the program also returns 0 after a conversion that
        // stopped; this line of its output tells the two apart.
        EXPECT_TRUE(r.out.contains(QStringLiteral("Files converted: 1 of 1"))) << r.out.toStdString();
        // Only the last suffix is replaced: in.png becomes in.dds.
        const QString dds = out + u'/' + QFileInfo(input).completeBaseName() + QStringLiteral(".dds");
        EXPECT_TRUE(QFileInfo(dds).isFile()) << FilesIn(out).join(u' ').toStdString();
        return QFileInfo(dds).isFile() ? dds : QString();
    }

    Decoded Decode(const QString& dds)
    {
        // The name is reused by each call. Pictures decoded earlier are already in memory, so
        // overwriting the file does not disturb them.
        const QString png = work.file(QStringLiteral("decoded.png"));
        EXPECT_TRUE(DecodeDdsToPng(dds, png)) << dds.toStdString();
        FIBITMAP* b = FreeImage_Load(FIF_PNG, png.toUtf8().constData(), PNG_DEFAULT);
        // Brings the depths a PNG can load with to one format, so that alphaAt has an alpha byte
        // to read. The conversion returns a new bitmap, hence the unload of the old one. A null
        // load skips this and becomes an invalid Decoded.
        if (b && FreeImage_GetBPP(b) != 32) {
            FIBITMAP* wide = FreeImage_ConvertTo32Bits(b);
            FreeImage_Unload(b);
            b = wide;
        }
        return Decoded(b);
    }

    // Converts, checks the header against the expected size and decodes.
    Decoded ConvertAndDecode(const QString& input, const QStringList& options, int w, int h)
    {
        const QString dds = Convert(input, options);
        if (dds.isEmpty()) return Decoded(nullptr);
        // An empty string means that no problem was found. The header is checked here and the
        // decoded size below, so the two cannot disagree unnoticed.
        EXPECT_EQ(DdsProblems(ReadFile(dds), w, h), QString());
        Decoded d = Decode(dds);
        EXPECT_TRUE(d.valid());
        if (d.valid()) {
            EXPECT_EQ(d.width(), w);
            EXPECT_EQ(d.height(), h);
        }
        return d;
    }
};

// Splits at spaces only, with no quoting, so an option value containing a space cannot be passed
// this way.
QStringList Args(const char* text) { return QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts); }

const Rgb kRed{200, 10, 10}, kGreen{10, 200, 10}, kBlue{20, 40, 230}, kYellow{230, 220, 30};
// The same colour as 336699 in the rotation options, read as red, green, blue: (51, 102, 153).
const Rgb kBack{0x33, 0x66, 0x99};

// ---- sizes -------------------------------------------------------------

TEST_F(ConsoleGeometry, ResizeGivesTheSizesOfTheRules)
{
    // Exact halves go to the even number: 400.5 to 400, 2.5 to 2, 3.5 to 4. Keeping the aspect
    // ratio takes the larger of the two scales, so the result covers the requested box: 600x800
    // into 300x1000 has scales 0.5 and 1.25 and becomes 750x1000. With largeimages a picture
    // within both limits stays as it is, while one side over the limit (2000 against 1024) is
    // enough to resize both.
    const struct { int w, h; const char* options; int expectW, expectH; } table[] = {
        {801, 600, "--width=50 --width-unit=percent --height=50 --height-unit=percent", 400, 300},
        {5, 7, "--width=50 --width-unit=percent --height=50 --height-unit=percent", 2, 4},
        {801, 600, "--width=400 --height=100 --keep-aspect-ratio", 400, 300},
        {600, 800, "--width=300 --height=1000 --keep-aspect-ratio", 750, 1000},
        {600, 800, "--width=300 --height=1000", 300, 1000},
        {800, 600, "--width=1024 --height=1024 --resize-type=largeimages", 800, 600},
        {2000, 600, "--width=1024 --height=1024 --resize-type=largeimages", 1024, 1024},
        {800, 600, "--width=1024 --height=1024", 1024, 1024},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(std::to_string(row.w) + "x" + std::to_string(row.h) + " " + row.options);
        // Left half red, right half blue: a resize keeps both halves, a crop would not.
        const int split = row.w / 2;
        Image src = MakeImage(row.w, row.h, [&](int x, int) { return x < split ? kRed : kBlue; });
        const Decoded d = ConvertAndDecode(WriteInput(src.get()), Args(row.options), row.expectW, row.expectH);
        // The 2x4 result is checked for size only; the sample points below would fall outside it
        // or on the seam between the colours.
        if (!d.valid() || row.expectW < 16) continue;
        // The quarter points lie far from the blurred seam: for a width of 400 they are x = 100
        // and 300, with the seam near 200.
        EXPECT_NEAR_RGB(d.at(row.expectW / 4, row.expectH / 2), kRed);
        EXPECT_NEAR_RGB(d.at(row.expectW * 3 / 4, row.expectH / 2), kBlue);
        EXPECT_NEAR_RGB(d.at(2, 2), kRed);
        EXPECT_NEAR_RGB(d.at(row.expectW - 3, row.expectH - 3), kBlue);
    }
}

// ---- rotation -------------------------------------------------------------

class ConsoleRotation : public ConsoleGeometry {
protected:
    // 200x100 red with a green 52x52 block at the top-left (block aligned).
    QString Input()
    {
        // 52 is 13 blocks. After a quarter turn the green covers rows 148 to 199, and 148 is 37
        // blocks, so its edge still falls between blocks and no block mixes the two colours.
        Image src = MakeImage(200, 100, [](int x, int y) { return x < 52 && y < 52 ? kGreen : kRed; });
        return WriteInput(src.get());
    }
};

TEST_F(ConsoleRotation, QuarterTurnSwapsTheSides)
{
    const Decoded d = ConvertAndDecode(Input(), Args("--rotation=90 --rotation-back-color=336699"), 100, 200);
    ASSERT_TRUE(d.valid());
    // Counter-clockwise: the top-left block ends bottom-left.
    EXPECT_NEAR_RGB(d.at(20, 180), kGreen);
    // This point would be green had the block stayed in place, and (80, 180) would be green after
    // a half turn.
    EXPECT_NEAR_RGB(d.at(20, 20), kRed);
    EXPECT_NEAR_RGB(d.at(80, 180), kRed);
    EXPECT_NEAR_RGB(d.at(50, 100), kRed);
    // No background anywhere: every pixel is one of the two picture colours.
    int strays = 0;
    // Any blending at the edges or a sliver of background would count here, because the back
    // colour is far from both red and green.
    for (const Rgb& c : d.all()) strays += !Near(c, kRed) && !Near(c, kGreen);
    EXPECT_EQ(strays, 0);
}

TEST_F(ConsoleRotation, SlantedTurnGrowsTheCanvasWithBackColourCorners)
{
    // The new size is not known to the pixel beforehand, so this calls Convert and Decode
    // separately and checks the header against the decoded size.
    const QString dds = Convert(Input(), Args("--rotation=45 --rotation-back-color=336699"));
    ASSERT_FALSE(dds.isEmpty());
    const Decoded d = Decode(dds);
    ASSERT_TRUE(d.valid());
    // (200 + 100) / sqrt(2) on each side.
    EXPECT_GE(d.width(), 212);
    EXPECT_LE(d.width(), 214);
    EXPECT_EQ(d.height(), d.width());
    EXPECT_EQ(DdsProblems(ReadFile(dds), d.width(), d.height()), QString());
    const int w = d.width(), h = d.height();
    for (auto [x, y] : {std::pair{1, 1}, {w - 2, 1}, {1, h - 2}, {w - 2, h - 2}}) {
        EXPECT_NEAR_RGB(d.at(x, y), kBack);
        EXPECT_GE(d.alphaAt(x, y), 255 - kTolerance);  // an opaque picture stays opaque
    }
    // The middle of the canvas is the picture's own centre (100, 50), which lies outside the green
    // block.
    EXPECT_NEAR_RGB(d.at(w / 2, h / 2), kRed);
}

TEST_F(ConsoleRotation, AdvancedTurnKeepsTheSize)
{
    const Decoded d = ConvertAndDecode(Input(), Args("--rotation=45 --rotation-type=advanced --rotation-back-color=336699"), 200, 100);
    ASSERT_TRUE(d.valid());
    EXPECT_NEAR_RGB(d.at(100, 50), kRed);
    int back = 0;
    for (const Rgb& c : d.all()) back += Near(c, kBack);
    EXPECT_EQ(back, 0);  // the back colour belongs to the simple turn only
}

TEST_F(ConsoleRotation, FullTurnDoesNothing)
{
    // With the size unchanged and green still at the top left, neither the canvas nor the content
    // has moved.
    const Decoded d = ConvertAndDecode(Input(), Args("--rotation=360 --rotation-back-color=336699"), 200, 100);
    ASSERT_TRUE(d.valid());
    EXPECT_NEAR_RGB(d.at(20, 20), kGreen);
    EXPECT_NEAR_RGB(d.at(100, 50), kRed);
}

// ---- flips -------------------------------------------------------------

TEST_F(ConsoleGeometry, BothFlipsEqualHalfTurnPixelForPixel)
{
    // Four quadrants and an off-centre block: every symmetry shows.
    auto colour = [](int x, int y) {
        // Tested before the quadrants, as the block lies inside the red one. Its edges are
        // multiples of 4, so it fills two whole blocks.
        if (x >= 8 && x < 16 && y >= 4 && y < 8) return kYellow;
        if (y < 16) return x < 32 ? kRed : kGreen;
        return x < 32 ? kBlue : Rgb{250, 250, 250};
    };
    Image src = MakeImage(64, 32, colour);
    const QString input = WriteInput(src.get());
    const std::vector<Rgb> flipped = ConvertAndDecode(input, Args("--flip-horizontal --flip-vertical"), 64, 32).all();
    const std::vector<Rgb> turned = ConvertAndDecode(input, Args("--rotation=180"), 64, 32).all();
    const std::vector<Rgb> plain = ConvertAndDecode(input, {}, 64, 32).all();
    // Must come first: two failed runs would give empty vectors that compare equal, and the
    // indexing further down needs the full size.
    ASSERT_EQ(flipped.size(), 64u * 32u);
    // Compared without tolerance, since equal pixels going into the encoder have to come out
    // equal. The next check rules out that both options were simply ignored.
    EXPECT_TRUE(flipped == turned);
    EXPECT_FALSE(flipped == plain);

    const Decoded mirror = ConvertAndDecode(input, Args("--flip-horizontal"), 64, 32);
    const Decoded upside = ConvertAndDecode(input, Args("--flip-vertical"), 64, 32);
    ASSERT_TRUE(mirror.valid() && upside.valid());
    // Point (10, 5) is expected at (53, 5) in the mirrored picture, at (10, 26) in the upside-down
    // one and at (53, 26), index 26 * 64 + 53 = 1717, with both flips.
    for (auto [x, y] : {std::pair{10, 5}, {2, 2}, {40, 10}, {20, 25}, {50, 28}}) {
        EXPECT_NEAR_RGB(mirror.at(63 - x, y), colour(x, y)) << x << ',' << y;
        EXPECT_NEAR_RGB(upside.at(x, 31 - y), colour(x, y)) << x << ',' << y;
        EXPECT_NEAR_RGB(flipped[(31 - y) * 64 + (63 - x)], colour(x, y)) << x << ',' << y;
    }
}

// ---- colour -------------------------------------------------------------

// Eight-pixel stripes, one colour each.
const std::vector<Rgb> kStripes = {{0, 0, 0}, {255, 255, 255}, {200, 40, 90}, {60, 120, 180}, {128, 128, 128}, {250, 250, 250}};

class ConsoleColour : public ConsoleGeometry {
protected:
    QString Input()
    {
        Image src = MakeImage(int(kStripes.size()) * 8, 8, [](int x, int) { return kStripes[x / 8]; });
        return WriteInput(src.get());
    }
    // Gives one sample per stripe in the order of kStripes, or an empty vector when the conversion
    // failed, so callers check the size before they index it.
    std::vector<Rgb> StripeColours(const QStringList& options)
    {
        const Decoded d = ConvertAndDecode(Input(), options, int(kStripes.size()) * 8, 8);
        std::vector<Rgb> out;
        if (!d.valid()) return out;
        // Stripe 2 covers x = 16 to 23 and is sampled at x = 19, inside its first block.
        for (size_t i = 0; i < kStripes.size(); ++i) out.push_back(d.at(int(i) * 8 + 3, 3));
        return out;
    }
};

TEST_F(ConsoleColour, CorrectionFollowsTheLibraryLookupTable)
{
    const struct { const char* options; double brightness, contrast, gamma; bool invert; } table[] = {
        {"--brightness=40", 40, 0, 1.0, false},
        {"--brightness=-40", -40, 0, 1.0, false},
        {"--contrast=50", 0, 50, 1.0, false},
        {"--gamma=2.2", 0, 0, 2.2f, false},
        {"--invert", 0, 0, 1.0, true},
        {"--brightness=-30 --contrast=60 --gamma=0.5 --invert", -30, 60, 0.5, true},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.options);
        BYTE lut[256];
        // The return value is the number of adjustments put into the table, so 0 would mean the
        // row tests nothing. The expected colours thus follow the library's own order of combining
        // the options.
        ASSERT_GT(FreeImage_GetAdjustColorsLookupTable(lut, row.brightness, row.contrast, row.gamma, row.invert), 0);
        const std::vector<Rgb> got = StripeColours(Args(row.options));
        ASSERT_EQ(got.size(), kStripes.size());
        int moved = 0;
        for (size_t i = 0; i < kStripes.size(); ++i) {
            const Rgb s = kStripes[i];
            const Rgb expected{lut[s.r], lut[s.g], lut[s.b]};
            EXPECT_NEAR_RGB(got[i], expected) << "stripe " << i;
            // Twice the tolerance is needed: a result within 8 of a value more than 16 away from
            // the source cannot also be within 8 of the source.
            moved += !Near(expected, s, 2 * kTolerance);
        }
        EXPECT_GE(moved, 2);  // the option made a visible difference
    }
}

TEST_F(ConsoleColour, GreyscaleUsesLuminance)
{
    const std::vector<Rgb> got = StripeColours(Args("--greyscale"));
    ASSERT_EQ(got.size(), kStripes.size());
    for (size_t i = 0; i < kStripes.size(); ++i) {
        const Rgb s = kStripes[i];
        // Rec. 709 weights, which add up to 1, so greys keep their value. (200, 40, 90) gives
        // 77.6, rounded to 78, and (60, 120, 180) gives 111.6, rounded to 112.
        const int grey = int(std::lround(0.2126 * s.r + 0.7152 * s.g + 0.0722 * s.b));
        EXPECT_NEAR_RGB(got[i], (Rgb{grey, grey, grey})) << "stripe " << i;
    }
}

TEST_F(ConsoleColour, ThresholdGivesBlackAndWhite)
{
    const Rgb black{0, 0, 0}, white{255, 255, 255};
    // A value equal to the threshold turns white: grey 128 is white at 128, and at 255 only pure
    // white remains while 250 turns black. In the last row the greys 78 and 112 fall on either
    // side of 100.
    const struct { const char* options; std::vector<Rgb> expected; } table[] = {
        {"--threshold=0", std::vector<Rgb>(kStripes.size(), white)},
        {"--threshold=255", {black, white, black, black, black, black}},
        {"--threshold=128", {black, white, black, black, white, white}},
        {"--greyscale --threshold=100", {black, white, black, white, white, white}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.options);
        // Exact comparison works here because black and white survive RGB565 without loss.
        EXPECT_EQ(StripeColours(Args(row.options)), row.expected);
    }
    // Greyscale and threshold together leave nothing but black and white.
    Image src = MakeImage(64, 64, [](int x, int y) { return Rgb{x * 4, y * 4, (x * y) % 256}; });
    const Decoded d = ConvertAndDecode(WriteInput(src.get()), Args("--greyscale --threshold=128"), 64, 64);
    ASSERT_TRUE(d.valid());
    int blacks = 0, whites = 0, others = 0;
    for (const Rgb& c : d.all()) {
        if (c == black) ++blacks;
        else if (c == white) ++whites;
        else ++others;
    }
    EXPECT_EQ(others, 0);
    // Both must occur, or a picture turned wholly black or white would pass.
    EXPECT_GT(blacks, 0);
    EXPECT_GT(whites, 0);
}

// ---- the corpus -------------------------------------------------------------

// Palettes, greys, grey+alpha, 16-bit and 1-bit PNGs through every operation.
TEST_F(ConsoleGeometry, CorpusPassesEveryOperation)
{
    const char* files[] = {"basn0g01.png", "basn0g02.png", "basn0g04.png", "basn0g08.png", "basn0g16.png",
                           "basn2c08.png", "basn2c16.png", "basn3p01.png", "basn3p02.png", "basn3p04.png",
                           "basn3p08.png", "basn4a08.png", "basn4a16.png", "basn6a08.png", "basn6a16.png"};
    enum Check { None, Grey, BlackWhite };
    // A width of 0 marks a size that is not fixed. The first row shows that the turn comes before
    // the resize: a 32x32 picture resized first would be 16x8 and then turned to 8x16.
    const struct { const char* options; int w, h; Check check; } runs[] = {
        {"--rotation=90 --width=50 --width-unit=percent --height=25 --height-unit=percent", 16, 8, None},
        {"--rotation=30", 0, 0, None},  // grows: checked below
        {"--rotation=30 --rotation-type=advanced", 32, 32, None},
        {"--flip-horizontal --flip-vertical", 32, 32, None},
        {"--brightness=20 --contrast=20 --gamma=1.5 --invert", 32, 32, None},
        {"--greyscale", 32, 32, Grey},
        {"--threshold=128", 32, 32, BlackWhite},
        {"--rotation=90 --width=50 --width-unit=percent --height=50 --height-unit=percent --flip-horizontal "
         "--flip-vertical --brightness=10 --contrast=10 --gamma=1.2 --invert --greyscale --threshold=100",
         16, 16, BlackWhite},
    };
    for (const char* file : files) {
        const QString input = work.file(QString::fromLatin1(file));
        // QFile::copy refuses to overwrite, so a file left at this path would make the copy fail.
        QFile::remove(input);
        ASSERT_TRUE(QFile::copy(PngSuite(QString::fromLatin1(file)), input));
        for (const auto& run : runs) {
            SCOPED_TRACE(std::string(file) + " " + run.options);
            const QString dds = Convert(input, Args(run.options));
            // Convert has already recorded the failure; the remaining runs still go ahead.
            if (dds.isEmpty()) continue;
            const Decoded d = Decode(dds);
            ASSERT_TRUE(d.valid());
            // At 30 degrees a 32-pixel square needs 32 * (0.866 + 0.5), about 43.7 pixels, on both
            // sides.
            if (run.w == 0) {
                EXPECT_GT(d.width(), 32);
                EXPECT_EQ(d.height(), d.width());
            } else {
                EXPECT_EQ(d.width(), run.w);
                EXPECT_EQ(d.height(), run.h);
            }
            EXPECT_EQ(DdsProblems(ReadFile(dds), d.width(), d.height()), QString());
            // ASSERT ends the test at the first wrong pixel, which avoids a message for each of
            // hundreds.
            for (const Rgb& c : d.all()) {
                if (run.check == Grey) {
                    // Red and blue have 5 bits in a block, green 6: greys drift apart a little.
                    ASSERT_TRUE(Near(c, {c.g, c.g, c.g})) << "not grey: " << c.r << ',' << c.g << ',' << c.b;
                } else if (run.check == BlackWhite) {
                    ASSERT_TRUE(c == (Rgb{0, 0, 0}) || c == (Rgb{255, 255, 255})) << "not black and white";
                }
            }
        }
    }
}

}  // namespace
