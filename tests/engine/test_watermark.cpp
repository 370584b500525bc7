/*
 * Checks watermarks by their results: where a mark lands, how its text expands, what the rendered
 * mark looks like and what the finished image contains. Tests start from reset settings, change
 * some fields, then call a single step or the whole of DrawWatermark, and most read pixels back
 * through At. DrawWatermark takes the image in an ImagePtr; the tests release the returned one and
 * unload it by hand. Text marks also need a loaded font, which the module holds outside the
 * settings, so a Qt GUI application must exist and LoadWatermarkFont must have succeeded before
 * anything is rendered.
 */
#include "engine/drawing/watermark.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <thread>

// Googletest finds PrintTo by looking in the namespace of the printed type, so this overload has
// to sit in Qt's own namespace when Qt is built with one.
QT_BEGIN_NAMESPACE
void PrintTo(const QPoint& p, std::ostream* os) { *os << "(" << p.x() << ", " << p.y() << ")"; }
QT_END_NAMESPACE

namespace quorvel {
namespace {

// The channels are int, not bytes, so they print as numbers and can be compared with computed
// values. Alpha defaults to 255, which lets a three-value colour match a pixel read from a 24-bit
// image.
struct Rgba {
    int r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Rgba&) const = default;
};

void PrintTo(const Rgba& c, std::ostream* os) { *os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")"; }

FIBITMAP* SolidImage(int width, int height, int bpp, Rgba colour)
{
    FIBITMAP* dib = FreeImage_Allocate(width, height, bpp);
    // The initialiser is positional and relies on the blue-first field order of RGBQUAD, hence b,
    // g, r and then alpha.
    RGBQUAD q{static_cast<BYTE>(colour.b), static_cast<BYTE>(colour.g), static_cast<BYTE>(colour.r),
              static_cast<BYTE>(colour.a)};
    FreeImage_FillBackground(dib, &q, 0);
    return dib;
}

// x, y from the top-left corner; alpha 255 for pictures without it.
Rgba At(FIBITMAP* dib, int x, int y)
{
    // FreeImage counts rows from the bottom, so y is turned over: in a picture 48 high, y 0 reads
    // row 47. A point outside the picture makes the call fail, which is reported with its
    // position, and the zeroed colour is returned.
    RGBQUAD q{};
    EXPECT_TRUE(FreeImage_GetPixelColor(dib, x, FreeImage_GetHeight(dib) - 1 - y, &q)) << x << "," << y;
    return {q.rgbRed, q.rgbGreen, q.rgbBlue, FreeImage_GetBPP(dib) == 32 ? q.rgbReserved : 255};
}

// FreeImage returns unsigned sizes. As int they can be compared with loop counters and subtracted
// from without wrapping round.
int Width(FIBITMAP* dib) { return static_cast<int>(FreeImage_GetWidth(dib)); }
int Height(FIBITMAP* dib) { return static_cast<int>(FreeImage_GetHeight(dib)); }

constexpr Rgba Red{255, 0, 0}, Grey{128, 128, 128}, White{255, 255, 255}, Black{0, 0, 0};

struct Probe {
    int x, y;
    Rgba colour;
};

void ExpectPixels(FIBITMAP* dib, std::initializer_list<Probe> probes)
{
    // A wrong pixel does not end the loop, so one run shows the whole pattern of a misplaced mark.
    for (const Probe& p : probes) EXPECT_EQ(At(dib, p.x, p.y), p.colour) << "at " << p.x << "," << p.y;
}

// Several tests lean on these defaults without setting them: position 8, the bottom right corner,
// for both kinds of mark, and offsets of 10 for text. Changing a default moves the pixels they
// look for.
AppSettings BaseSettings()
{
    AppSettings s;
    ResetSettings(s, true);
    return s;
}

// ---- placement -------------------------------------------------------------

TEST(WatermarkPlace, NinePositionsOnTheWholeImage)
{
    struct Case { int position; int x, y; };
    // The position counts row by row, three to a row. For a 100 x 20 mark on 640 x 480 with
    // offsets of 10, the right column is 640 - 100 - 10 = 530 and the bottom row 480 - 20 - 10 =
    // 450. The middle ones are (640 - 100) / 2 = 270 and (480 - 20) / 2 = 230, with no offset.
    // Position 9 is the plain origin.
    const Case cases[] = {
        {0, 10, 10}, {1, 270, 10}, {2, 530, 10},
        {3, 10, 230}, {4, 270, 230}, {5, 530, 230},
        {6, 10, 450}, {7, 270, 450}, {8, 530, 450},
        {9, 0, 0},
    };
    for (const Case& c : cases) {
        AppSettings s = BaseSettings();
        s.doWatermark = 1;
        s.textPosition = static_cast<int8_t>(c.position);
        EXPECT_EQ(PlaceWatermark(640, 480, 100, 20, s), QPoint(c.x, c.y)) << "position " << c.position;
    }
}

TEST(WatermarkPlace, FrameBoundaryAndTheKindsOwnSettings)
{
    struct Case { int doWatermark, doFrame, boundary, position; QPoint at; };
    // First row: 630 - 100 - 10 + 5 = 525 and 470 - 20 - 10 + 5 = 445. The centre is the same as
    // without a frame, because equal frames shrink the area evenly: (630 - 100) / 2 + 5 = 270. For
    // the framed picture the offset of 20 gives 630 - 100 - 20 + 5 = 515.
    const Case cases[] = {
        {1, 1, 1, 8, {525, 445}},  // usable area 630 x 470, then the left and top frame added back
        {1, 1, 1, 0, {15, 15}},
        {1, 1, 1, 4, {270, 230}},
        {1, 1, 1, 9, {5, 5}},
        {1, 0, 1, 8, {530, 450}},  // no frame, no frame area
        {1, 1, 0, 8, {530, 450}},
        {2, 1, 1, 8, {515, 435}},  // picture: its own offsets (20 and 20)
        {2, 0, 0, 2, {520, 20}},
    };
    for (const Case& c : cases) {
        AppSettings s = BaseSettings();
        s.doWatermark = static_cast<int8_t>(c.doWatermark);
        s.doFrame = static_cast<int8_t>(c.doFrame);
        s.solidLeft = s.solidRight = s.solidTop = s.solidBottom = 5;
        // The fields of the kind not in use are set to 0, so code that read the wrong kind's
        // position would answer with the top left corner. The offsets differ as well, 10 for text
        // against 20 for pictures.
        s.textBoundary = static_cast<int8_t>(c.doWatermark == 1 ? c.boundary : 0);
        s.imageBoundary = static_cast<int8_t>(c.doWatermark == 2 ? c.boundary : 0);
        s.textPosition = static_cast<int8_t>(c.doWatermark == 1 ? c.position : 0);
        s.imagePosition = static_cast<int8_t>(c.doWatermark == 2 ? c.position : 0);
        s.imageXOffset = s.imageYOffset = 20;
        EXPECT_EQ(PlaceWatermark(640, 480, 100, 20, s), c.at)
            << "kind " << c.doWatermark << " frame " << c.doFrame << " boundary " << c.boundary << " position " << c.position;
    }
}

// ---- text expansion ----------------------------------------------------------

TEST(WatermarkText, MacrosExpandAndLiteralTextKeepsItsCase)
{
    // These two supply the macro values: the input path gives the file name without its extension,
    // the output format gives the extension, and the result gives the bit depth. Width and height
    // are not set here, hence the 0x0 expected below.
    ConversionTask task;
    ConversionResult result;
    task.input = QStringLiteral("/in/Photo.png");
    task.outputFormat = QStringLiteral("dds");
    result.targetBpp = 32;
    struct Case { const char* text; const char* expanded; };
    // Macro names match in either case, and a suffix [u] or [l], itself in either case, changes
    // the case of the value: dds becomes DDS. Text outside the macros stays as typed, so the A and
    // b around %EOL% are unchanged.
    const Case cases[] = {
        {"100% sure", "100% sure"},  // a single "%": drawn as it is
        {"%%", "%%"},
        {"Mark %FileName% %EXT[u]%", "Mark Photo DDS"},
        {"%filename[l]%/%filename[U]%", "photo/PHOTO"},
        {"%bpp% %width%x%height%", "32 0x0"},
        {"A%EOL%b %filename%", "A%EOL%b Photo"},  // line breaks are left to the renderer
    };
    for (const Case& c : cases) {
        AppSettings s = BaseSettings();
        s.text = QString::fromLatin1(c.text);
        EXPECT_EQ(ExpandWatermarkText(s, task, result), QString::fromLatin1(c.expanded)) << c.text;
    }

    // The year is read before and after the expansion and either one is accepted, so a run that
    // crosses midnight on New Year's Eve still passes.
    AppSettings s = BaseSettings();
    s.text = QStringLiteral("%filename% - %yyyy%");
    const int before = QDate::currentDate().year();
    const QString text = ExpandWatermarkText(s, task, result);
    const int after = QDate::currentDate().year();
    EXPECT_TRUE(text == QStringLiteral("Photo - %1").arg(before) || text == QStringLiteral("Photo - %1").arg(after)) << text.toStdString();
}

// ---- picture watermark ------------------------------------------------------------

class PictureWatermark : public ::testing::Test {
protected:
    void SetUp() override
    {
        s = BaseSettings();
        s.doWatermark = 2;
        // Small offsets keep the marks inside test images that are only 20 to 64 pixels wide. The
        // pixel positions expected by the corner test are worked out from this 3.
        s.imageXOffset = s.imageYOffset = 3;
    }
    // The settings hold a path, so the picture has to go through a file. Calling this again with
    // the default name overwrites mark.png; the rotation test does so and expects the new picture
    // to be drawn.
    QString Picture(const QImage& image, const char* name = "mark.png")
    {
        const QString path = dir.file(QString::fromLatin1(name));
        EXPECT_TRUE(image.save(path));
        return path;
    }
    static QImage Filled(int w, int h, QImage::Format format, QRgb colour)
    {
        QImage image(w, h, format);
        image.fill(colour);
        return image;
    }
    test::TempDir dir;
    AppSettings s;
    ConversionTask task;
    ConversionResult result;
};

TEST_F(PictureWatermark, GreyscaleKeepsAlphaAndOpacityFadesOrDarkens)
{
    QImage rgba(2, 1, QImage::Format_ARGB32);
    rgba.setPixel(0, 0, qRgba(200, 100, 50, 255));
    rgba.setPixel(1, 0, qRgba(0, 255, 0, 128));
    s.image = Picture(rgba);
    s.imageGreyscale = 1;
    FIBITMAP* grey = RenderPictureWatermark(s);
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(FreeImage_GetBPP(grey), 32u);
    // The weights 77, 150 and 29 add up to 256, so the shift by 8 divides by their sum: (15400 +
    // 15000 + 1450) >> 8 = 124. The second pixel is pure green and gives 38250 >> 8 = 149, while
    // its alpha of 128 must come through unchanged.
    const int g0 = (77 * 200 + 150 * 100 + 29 * 50) >> 8;
    EXPECT_EQ(At(grey, 0, 0), (Rgba{g0, g0, g0, 255}));
    const Rgba p = At(grey, 1, 0);
    EXPECT_EQ(p.a, 128);
    EXPECT_NEAR(p.r, (150 * 255) >> 8, 1);
    EXPECT_EQ(p.r, p.g);
    EXPECT_EQ(p.g, p.b);
    FreeImage_Unload(grey);

    // With alpha the picture fades; without it, it is laid on black and darkens.
    s.imageGreyscale = 0;
    // Opacity 128 is about half of 255. The opaque pixel's alpha drops to about 128 and its red
    // stays near 200, so the colour itself is not darkened.
    s.imageOpacity = 128;
    FIBITMAP* faded = RenderPictureWatermark(s);
    ASSERT_NE(faded, nullptr);
    EXPECT_NEAR(At(faded, 0, 0).a, 128, 1);
    EXPECT_NEAR(At(faded, 0, 0).r, 200, 2);
    FreeImage_Unload(faded);

    s.image = Picture(Filled(2, 2, QImage::Format_RGB32, qRgb(200, 100, 50)), "plain.png");
    FIBITMAP* dark = RenderPictureWatermark(s);
    ASSERT_NE(dark, nullptr);
    // With no alpha to lower, the colour is scaled instead: 200 * 128 / 255 is about 100 and 100
    // becomes about 50, while the mark stays opaque.
    const Rgba d = At(dark, 1, 1);
    EXPECT_EQ(d.a, 255);
    EXPECT_NEAR(d.r, 100, 2);
    EXPECT_NEAR(d.g, 50, 2);
    FreeImage_Unload(dark);
}

TEST_F(PictureWatermark, UnreadablePictureLeavesTheImageWithoutWatermark)
{
    // The PNG signature is followed by four bytes that form no valid chunk, so the file looks like
    // a PNG but cannot be decoded. The explicit length of 12 fixes how many bytes are written.
    test::WriteFile(dir.file(QStringLiteral("broken.png")), QByteArray("\x89PNG\r\n\x1a\nnope", 12));
    for (const QString& path : {dir.file(QStringLiteral("broken.png")), dir.file(QStringLiteral("absent.png")), QString()}) {
        s.image = path;
        EXPECT_EQ(RenderPictureWatermark(s), nullptr);
        // A mark that cannot be made is no error for the image: it comes back unmarked, though
        // reduced from 32 to 24 bits. The probe at 16, 16 is the last pixel a mark with offset 3
        // would cover on 20 x 20.
        FIBITMAP* image = DrawWatermark(ImagePtr(SolidImage(20, 20, 32, Grey)), 20, 20, s, task, result).release();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(FreeImage_GetBPP(image), 24u);
        ExpectPixels(image, {{16, 16, Grey}, {0, 0, Grey}});
        FreeImage_Unload(image);
    }
}

TEST_F(PictureWatermark, OffReturnsTheSameImage)
{
    s.doWatermark = 0;
    s.image = Picture(Filled(4, 4, QImage::Format_RGB32, qRgb(255, 0, 0)));
    // The raw pointer is kept to show that the very same image comes back, still at 32 bits, even
    // though the settings name a readable picture. With the watermark on, even a failed one
    // returns 24 bits.
    FIBITMAP* image = SolidImage(20, 20, 32, Grey);
    EXPECT_EQ(DrawWatermark(ImagePtr(image), 20, 20, s, task, result).release(), image);
    EXPECT_EQ(FreeImage_GetBPP(image), 32u);
    FreeImage_Unload(image);
}

TEST_F(PictureWatermark, PlacedAtTheChosenCorner)
{
    // Noted before anything is drawn, because the text tests create an application that stays for
    // the whole process. The check at the end says something only if none existed at this point.
    const bool hadApplication = QCoreApplication::instance() != nullptr;
    s.image = Picture(Filled(10, 6, QImage::Format_RGB32, qRgb(255, 0, 0)));
    FIBITMAP* image = DrawWatermark(ImagePtr(SolidImage(64, 48, 24, Grey)), 64, 48, s, task, result).release();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(FreeImage_GetBPP(image), 24u);
    // Position 8, offsets 3: the picture covers x 51..60 and y 39..44.
    ExpectPixels(image, {{51, 39, Red}, {60, 44, Red}, {50, 39, Grey}, {61, 44, Grey}, {51, 38, Grey}, {60, 45, Grey}});
    FreeImage_Unload(image);

    // Inside 5-pixel frames the same corner moves 5 pixels up and left.
    s.doFrame = 1;
    // The frames leave 54 x 38, so the mark starts at 54 - 10 - 3 + 5 = 46 and 38 - 6 - 3 + 5 = 34
    // and ends at 55, 39. The probes sit on those edges and one pixel beyond.
    s.solidLeft = s.solidRight = s.solidTop = s.solidBottom = 5;
    s.imageBoundary = 1;
    image = DrawWatermark(ImagePtr(SolidImage(64, 48, 24, Grey)), 64, 48, s, task, result).release();
    ExpectPixels(image, {{46, 34, Red}, {55, 39, Red}, {56, 39, Grey}, {55, 40, Grey}});
    FreeImage_Unload(image);

    // A picture watermark never starts Qt's GUI layer.
    if (!hadApplication) {
        EXPECT_EQ(QCoreApplication::instance(), nullptr);
    }
}

TEST_F(PictureWatermark, LargerThanTheImageIsCutToItsTopLeftPart)
{
    // Only the top left 50 x 40 is red and the rest is green, so a cut taken from the centre or
    // the far corner, or a picture scaled down to fit, would bring green into the probed pixels.
    QImage big = Filled(100, 80, QImage::Format_RGB32, qRgb(0, 255, 0));
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 50; ++x) big.setPixel(x, y, qRgb(255, 0, 0));
    }
    s.image = Picture(big);
    s.imageXOffset = s.imageYOffset = 5;
    // At position 8 the cut mark starts at 40 - 35 - 5 = 0 and 30 - 25 - 5 = 0, and the offset
    // shows as a grey strip on the right and below. At position 0 it starts at 5, 5 and ends at
    // 39, 29, the last pixel of the image.
    struct Case { int position; std::initializer_list<Probe> probes; };
    // Cut to 35 x 25 (the image less the offsets): all of it from the red top-left part.
    const Case cases[] = {
        {8, {{0, 0, Red}, {34, 24, Red}, {35, 0, Grey}, {0, 25, Grey}, {39, 29, Grey}}},
        {0, {{5, 5, Red}, {39, 29, Red}, {4, 5, Grey}, {5, 4, Grey}}},
    };
    for (const Case& c : cases) {
        s.imagePosition = static_cast<int8_t>(c.position);
        FIBITMAP* image = DrawWatermark(ImagePtr(SolidImage(40, 30, 24, Grey)), 40, 30, s, task, result).release();
        ASSERT_NE(image, nullptr);
        ExpectPixels(image, c.probes);
        FreeImage_Unload(image);
    }
}

TEST_F(PictureWatermark, RotationTurnsTheBoxAndLeavesCornersTransparent)
{
    s.image = Picture(Filled(10, 4, QImage::Format_RGB32, qRgb(255, 0, 0)));
    s.imagePosition = 0;
    s.imageXOffset = s.imageYOffset = 0;
    // A quarter turn makes the 10 x 4 picture 4 wide and 10 high, so with no offsets it covers x
    // 0..3 and y 0..9.
    s.wmImageRotation = 90;
    FIBITMAP* image = DrawWatermark(ImagePtr(SolidImage(30, 30, 24, Grey)), 30, 30, s, task, result).release();
    ASSERT_NE(image, nullptr);
    ExpectPixels(image, {{0, 0, Red}, {3, 9, Red}, {4, 0, Grey}, {0, 10, Grey}});
    FreeImage_Unload(image);

    s.image = Picture(Filled(12, 12, QImage::Format_RGB32, qRgb(255, 0, 0)));
    s.wmImageRotation = 45;
    image = DrawWatermark(ImagePtr(SolidImage(30, 30, 24, Grey)), 30, 30, s, task, result).release();
    ASSERT_NE(image, nullptr);
    // The turned square spans about 17 x 17; its box's corners show the image.
    ExpectPixels(image, {{0, 0, Grey}, {8, 8, Red}});
    FreeImage_Unload(image);

    s.wmImageRotation = 360;  // outside 1..359: not turned
    s.image = Picture(Filled(10, 4, QImage::Format_RGB32, qRgb(255, 0, 0)));
    image = DrawWatermark(ImagePtr(SolidImage(30, 30, 24, Grey)), 30, 30, s, task, result).release();
    // Red at x 9 and grey at y 4 show that the mark is still 10 wide and 4 high.
    ExpectPixels(image, {{9, 0, Red}, {0, 4, Grey}});
    FreeImage_Unload(image);
}

// ---- text watermark --------------------------------------------------------------

class TextWatermark : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // An application made earlier in the process is reused, since Qt allows only one at a
        // time. SetUp then checks that it is a GUI application.
        if (QCoreApplication::instance()) return;
        // The offscreen platform lets the tests run without a display. A platform already named in
        // the environment is kept. This has to be set before the application is constructed, which
        // is when Qt reads it.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // QGuiApplication takes argc by reference and needs it and argv for as long as it lives,
        // so they are static and outlast this function.
        static int argc = 1;
        static char arg0[] = "test_engine";
        static char* argv[] = {arg0, nullptr};
        new QGuiApplication(argc, argv);  // lives as long as the test process
    }
    void SetUp() override
    {
        // An application without the GUI layer would make the suite setup return early and leave
        // no support for fonts. The assertion stops the test here, before a font is loaded.
        ASSERT_NE(qobject_cast<QGuiApplication*>(QCoreApplication::instance()), nullptr);
        s = BaseSettings();
        s.doWatermark = 1;
        s.font = QStringLiteral("Liberation Sans");
        s.fontSize = 14;
        s.text = QStringLiteral("Mark");
        ASSERT_TRUE(LoadWatermarkFont(s));
    }
    // The loaded font belongs to the module, not to the fixture, so it would otherwise carry over
    // into the next test.
    void TearDown() override { ReleaseWatermarkFont(); }

    // Renders with the current settings (the font reloaded for style changes).
    FIBITMAP* Render()
    {
        EXPECT_TRUE(LoadWatermarkFont(s));
        return RenderTextWatermark(s, task, result);
    }
    QSize RenderedSize()
    {
        FIBITMAP* mark = Render();
        // The default QSize is invalid and counts as empty, so a failed render shows up as a
        // failed size comparison in the caller.
        if (!mark) return {};
        const QSize size(Width(mark), Height(mark));
        FreeImage_Unload(mark);
        return size;
    }
    AppSettings s;
    ConversionTask task;
    ConversionResult result;
};

TEST_F(TextWatermark, FaceMustResolveToAnInstalledFont)
{
    struct Case { const char* face; int size; int style; int effect; bool loads; };
    // Three answers must agree in each row: the load result, WatermarkFontLoaded and whether a
    // mark is rendered. The refused rows follow successful ones, so they also show that a failed
    // load does not leave the previous font in use. Size 0 is refused even for an installed face.
    // The rows expected to load depend on the fonts of the machine.
    const Case cases[] = {
        {"Liberation Sans", 14, 0, 0, true},
        {"DejaVu Sans", 9, 3, 2, true},
        {"Arial", 14, 1, 1, true},  // fontconfig's metric-compatible substitute
        {"arial", 14, 0, 0, true},
        {"Times New Roman", 14, 2, 0, true},
        {"Tahoma", 14, 0, 0, true},   // our stand-in table: DejaVu Sans
        {"verdana", 14, 3, 0, true},
        {"NoSuchFontXyz", 14, 0, 0, false},
        {"", 14, 0, 0, false},
        {"Liberation Sans", 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        s.font = QString::fromLatin1(c.face);
        s.fontSize = c.size;
        s.fontStyle = static_cast<int8_t>(c.style);
        s.fontEffect = static_cast<int8_t>(c.effect);
        EXPECT_EQ(LoadWatermarkFont(s), c.loads) << c.face;
        EXPECT_EQ(WatermarkFontLoaded(), c.loads) << c.face;
        FIBITMAP* mark = RenderTextWatermark(s, task, result);
        EXPECT_EQ(mark != nullptr, c.loads) << c.face;
        if (mark) FreeImage_Unload(mark);
    }
    // TearDown releases the font once more, so a second release in a row has to be harmless.
    ReleaseWatermarkFont();
    EXPECT_FALSE(WatermarkFontLoaded());
    // The application the fixture made is not the module's to delete.
    EXPECT_NE(QCoreApplication::instance(), nullptr);
}

TEST_F(TextWatermark, EveryDefaultFontLoads)
{
    AppSettings defaults;
    ResetSettings(defaults, false);
    const QStringList faces = defaults.fonts.split(u',');
    // Splitting an empty list still gives one empty face, and a wrong separator gives one long
    // name. Asking for at least three catches both before the loop.
    ASSERT_GE(faces.size(), 3);
    for (const QString& face : faces) {
        s.font = face;
        s.fontSize = 14;
        EXPECT_TRUE(LoadWatermarkFont(s)) << face.toStdString();
    }
}

TEST_F(TextWatermark, BoxIsTheTextPlusPadding)
{
    // The reference size for the rest of the test: one line with no padding and no leading.
    // Padding counts on both sides, so 7 adds 14 to the width and to the height.
    const QSize one = RenderedSize();
    ASSERT_GT(one.width(), 20);
    ASSERT_GE(one.height(), 10);
    s.textPadding = 7;
    EXPECT_EQ(RenderedSize(), one + QSize(14, 14));
    s.textPadding = 0;

    // Three lines: the line height repeats, plus the leading between lines.
    s.text = QStringLiteral("Mark%eol%Mark%EOL%Mark");
    EXPECT_EQ(RenderedSize(), QSize(one.width(), 3 * one.height()));
    // Leading goes between lines only, so three lines have two gaps: 6 adds 12, and -2 takes away
    // 4.
    s.fontLeading = 6;
    EXPECT_EQ(RenderedSize(), QSize(one.width(), 3 * one.height() + 12));
    s.fontLeading = -2;
    EXPECT_EQ(RenderedSize(), QSize(one.width(), 3 * one.height() - 4));
    s.fontLeading = 0;

    // The widest line decides, and lines are at least 10 pixels wide.
    s.text = QStringLiteral("Mark%eol%i");
    EXPECT_EQ(RenderedSize().width(), one.width());
    s.text = QStringLiteral("i");
    const int narrow = RenderedSize().width();
    // A single line is not widened to the minimum of 10, which appears only once the text has a
    // second line. The assertion makes sure the letter really is narrower, or the check after it
    // would prove nothing.
    ASSERT_LT(narrow, 10);
    s.text = QStringLiteral("i%eol%i");
    EXPECT_EQ(RenderedSize().width(), 10);

    // Macros are expanded before measuring.
    task.input = QStringLiteral("/in/Mark.png");
    s.text = QStringLiteral("%filename%");
    EXPECT_EQ(RenderedSize(), one);

    // Bold letters are wider.
    s.text = QStringLiteral("Mark");
    s.fontStyle = 1;
    EXPECT_GT(RenderedSize().width(), one.width());
}

TEST_F(TextWatermark, WithoutAntialiasingBothOpacitiesAreWrittenUnblended)
{
    struct Case { int backOpacity; int textOpacity; };
    for (const Case c : {Case{40, 200}, Case{0, 255}, Case{255, 1}}) {
        s.backColor = QStringLiteral("102030");
        s.fontColor = QStringLiteral("C0B0A0");
        s.backOpacity = c.backOpacity;
        s.textOpacity = c.textOpacity;
        s.textPadding = 2;
        FIBITMAP* mark = Render();
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(FreeImage_GetBPP(mark), 32u);
        // Colours are six hex digits with red first. The box keeps its colour even at opacity 0,
        // and the comparison includes that colour.
        const Rgba back{0x10, 0x20, 0x30, c.backOpacity};
        const Rgba front{0xC0, 0xB0, 0xA0, c.textOpacity};
        int fronts = 0;
        int backs = 0;
        for (int y = 0; y < Height(mark); ++y) {
            for (int x = 0; x < Width(mark); ++x) {
                const Rgba p = At(mark, x, y);
                if (p == front) {
                    ++fronts;
                } else if (p == back) {
                    ++backs;
                } else {
                    ADD_FAILURE() << "pixel " << x << "," << y << " is neither box nor text";
                }
            }
        }
        // The loop alone would accept a mark with no letters or one filled solid. Enough text
        // pixels rule out the first, and more box than text pixels the second.
        EXPECT_GT(fronts, 20);
        EXPECT_GT(backs, fronts);
        EXPECT_EQ(At(mark, 0, 0), back);  // padding
        FreeImage_Unload(mark);
    }
}

TEST_F(TextWatermark, AntialiasedTextBlendsTheTwoLayers)
{
    s.textAntialiasing = 1;
    s.fontColor = QStringLiteral("FFFFFF");
    struct Case { int backOpacity, textOpacity, lowest, highest; };
    // The lowest alpha comes from box pixels with no letter on them, the highest from pixels fully
    // inside a letter. With 100 and 255 the range is 100 to 255; with 0 and 128 it is 0 to 128.
    for (const Case c : {Case{0, 255, 0, 255}, Case{100, 255, 100, 255}, Case{0, 128, 0, 128}}) {
        s.backOpacity = c.backOpacity;
        s.textOpacity = c.textOpacity;
        FIBITMAP* mark = Render();
        ASSERT_NE(mark, nullptr);
        // The set is sorted and drops duplicates, so its ends are the lowest and highest alpha and
        // its size is the number of levels. Unblended text would give two at most.
        std::set<int> alphas;
        for (int y = 0; y < Height(mark); ++y) {
            for (int x = 0; x < Width(mark); ++x) alphas.insert(At(mark, x, y).a);
        }
        EXPECT_NEAR(*alphas.begin(), c.lowest, 1);
        EXPECT_NEAR(*alphas.rbegin(), c.highest, 1);
        // Edges of the letters are partly covered.
        EXPECT_GT(alphas.size(), 5u) << c.backOpacity << "/" << c.textOpacity;
        FreeImage_Unload(mark);
    }
}

TEST_F(TextWatermark, AlignmentPlacesTheShorterLines)
{
    s.text = QStringLiteral("WWWWWW%eol%i");
    s.textPadding = 4;
    // With an invisible box and unblended, opaque text, alpha 255 marks exactly the pixels of the
    // letters.
    s.backOpacity = 0;
    struct Case { int alignment; };
    for (const Case c : {Case{0}, Case{1}, Case{2}}) {
        s.textAlignment = static_cast<int8_t>(c.alignment);
        FIBITMAP* mark = Render();
        ASSERT_NE(mark, nullptr);
        // The height less the padding of 4 above and below is shared by two lines, so the second
        // line starts at 4 + lineHeight.
        const int lineHeight = (Height(mark) - 8) / 2;
        // The limits start crossed over, so a line without ink leaves last below first and fails
        // the assertion instead of passing as some position.
        int first = Width(mark);
        int last = -1;
        for (int y = 4 + lineHeight; y < 4 + 2 * lineHeight; ++y) {
            for (int x = 0; x < Width(mark); ++x) {
                if (At(mark, x, y).a == 255) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
            }
        }
        ASSERT_GE(last, first) << "no ink on the second line";
        const int w = Width(mark);
        // The few pixels of slack allow for the blank space a font leaves beside a letter. Flush
        // right would end at w - 5, just before the padding, and w - 8 is still accepted.
        switch (c.alignment) {
        case 0: EXPECT_LE(first, 4 + 3); break;
        case 1: EXPECT_NEAR((first + last) / 2.0, w / 2.0, 3.0); break;
        case 2: EXPECT_GE(last, w - 4 - 4); break;
        }
        EXPECT_LT(last - first, 10) << "second line is a single narrow letter";
        FreeImage_Unload(mark);
    }
}

TEST_F(TextWatermark, RendersTheSameOnAWorkerThread)
{
    s.text = QStringLiteral("Worker%eol%thread");
    for (int antialiasing : {0, 1}) {
        s.textAntialiasing = static_cast<int8_t>(antialiasing);
        // The font loaded in SetUp serves both renders, so neither thread loads it again and the
        // change of antialiasing must take effect at render time. The two renders run one after
        // the other, which tests drawing off the main thread, not drawing at the same time.
        FIBITMAP* here = RenderTextWatermark(s, task, result);
        FIBITMAP* there = nullptr;
        std::thread worker([&] { there = RenderTextWatermark(s, task, result); });
        // The worker writes its result through a reference, so it must have finished before the
        // pointer is read.
        worker.join();
        ASSERT_NE(here, nullptr);
        ASSERT_NE(there, nullptr);
        ASSERT_EQ(Width(here), Width(there));
        ASSERT_EQ(Height(here), Height(there));
        int differing = 0;
        for (int y = 0; y < Height(here); ++y) {
            for (int x = 0; x < Width(here); ++x) differing += At(here, x, y) == At(there, x, y) ? 0 : 1;
        }
        EXPECT_EQ(differing, 0) << "antialiasing " << antialiasing;
        FreeImage_Unload(here);
        FreeImage_Unload(there);
    }
}

TEST_F(TextWatermark, BoxLandsAtTheChosenCorner)
{
    s.backColor = QStringLiteral("000000");
    s.backOpacity = 255;
    s.fontColor = QStringLiteral("FF0000");
    // Padding keeps the red letters off the edges of the box, so the corner probes meet plain
    // black.
    s.textPadding = 3;
    // The size is measured rather than written down because it depends on the installed font.
    const QSize box = RenderedSize();
    ASSERT_FALSE(box.isEmpty());
    struct Case { int doFrame; int boundary; int right, bottom; };
    // Offsets 10 on 640 x 480; the frame area moves the corner 5 in.
    for (const Case c : {Case{0, 0, 630, 470}, Case{1, 1, 625, 465}}) {
        s.doFrame = static_cast<int8_t>(c.doFrame);
        s.textBoundary = static_cast<int8_t>(c.boundary);
        s.solidLeft = s.solidRight = s.solidTop = s.solidBottom = 5;
        FIBITMAP* image = DrawWatermark(ImagePtr(SolidImage(640, 480, 24, White)), 640, 480, s, task, result).release();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(FreeImage_GetBPP(image), 24u);
        // Right and bottom are the first pixels past the box: 640 - 10 = 630, or 630 - 10 + 5 =
        // 625 inside the frames. The probes therefore look for black at right - 1 and white at
        // right.
        const int left = c.right - box.width();
        const int top = c.bottom - box.height();
        ExpectPixels(image, {
            {left, top, Black}, {c.right - 1, c.bottom - 1, Black},
            {left - 1, top, White}, {left, top - 1, White}, {c.right, c.bottom - 1, White}, {c.right - 1, c.bottom, White},
        });
        FreeImage_Unload(image);
    }

    // Without the font there is no text watermark, and the image still goes on.
    ReleaseWatermarkFont();
    FIBITMAP* image = DrawWatermark(ImagePtr(SolidImage(64, 48, 32, White)), 64, 48, s, task, result).release();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(FreeImage_GetBPP(image), 24u);
    // With offsets of 10 on 64 x 48 a mark would end at 53, 37, so white there and at 50, 35 shows
    // that not even an empty box was drawn.
    ExpectPixels(image, {{50, 35, White}, {53, 37, White}});
    FreeImage_Unload(image);
}

// ---- hostile values ----------------------------------------------------------------

// Every pixel of two pictures of the same size; empty when equal, else the first difference.
std::string FirstDifference(FIBITMAP* a, FIBITMAP* b)
{
    // The sizes are compared first because the loops take their limits from the first picture and
    // would read outside a smaller second one.
    if (Width(a) != Width(b) || Height(a) != Height(b)) return "sizes differ";
    for (int y = 0; y < Height(a); ++y)
        for (int x = 0; x < Width(a); ++x)
            if (!(At(a, x, y) == At(b, x, y))) return "at " + std::to_string(x) + "," + std::to_string(y);
    return {};
}

TEST_F(TextWatermark, ExtremeSettingsEndWithoutOverflow)
{
    // Run under UBSan by scripts/sanitize.sh: no geometry step may overflow.
    const int32_t lo = INT32_MIN, hi = INT32_MAX;
    struct Case { int32_t padding, x, y, leading, frame; int position; bool several; bool antialias; };
    // The extremes sit where plain int arithmetic would overflow: padding is doubled, an offset is
    // subtracted from the image size, leading is multiplied by the number of gaps, and opposite
    // frame sides are added. Rows with a leading use several lines, since a single line has no gap
    // to apply it to.
    const Case cases[] = {
        {hi, 0, 0, 0, 0, 0, false, false},
        {lo, 0, 0, 0, 0, 0, false, true},
        {0, hi, hi, 0, 0, 8, false, false},
        {0, lo, lo, 0, 0, 8, false, false},
        {0, lo, hi, 0, 0, 4, false, true},
        {hi, hi, lo, hi, 0, 2, true, false},
        {0, 0, 0, lo, 0, 6, true, true},
        {5, 3, 3, hi, lo, 0, true, false},
        {5, 3, 3, 0, hi, 8, false, false},
    };
    for (const Case& c : cases) {
        s.textPadding = c.padding;
        s.textXOffset = c.x;
        s.textYOffset = c.y;
        s.fontLeading = c.leading;
        s.textPosition = static_cast<int8_t>(c.position);
        s.text = c.several ? QStringLiteral("a%eol%b%eol%c") : QStringLiteral("Mark");
        s.textAntialiasing = c.antialias ? 1 : 0;
        // A negative frame width also switches the frame on, and with the boundary set to 1 it
        // reaches the placement.
        s.doFrame = c.frame != 0 ? 1 : 0;
        s.textBoundary = 1;
        s.solidLeft = s.solidRight = s.solidTop = s.solidBottom = c.frame;
        FIBITMAP* image = DrawWatermark(ImagePtr(SolidImage(64, 48, 24, Grey)), 64, 48, s, task, result).release();
        ASSERT_NE(image, nullptr) << c.padding << " " << c.x;
        // The image must come back whole and at its own size. Whether any of the mark is visible
        // is left open.
        EXPECT_EQ(Width(image), 64);
        EXPECT_EQ(Height(image), 48);
        FreeImage_Unload(image);
        // No particular position is expected here. The calls run the placement with a box of the
        // largest size, so that the sanitizer sees that arithmetic too.
        EXPECT_EQ(PlaceWatermark(64, 48, hi, hi, s), PlaceWatermark(64, 48, hi, hi, s));
    }
}

TEST_F(TextWatermark, OnlyTheVisiblePartIsDrawnAndTheResultIsTheSame)
{
    // The whole box drawn, cut and pasted by hand must equal what DrawWatermark
    // gives while it draws only the part that lands in the image.
    struct Case { int padding, x, y, position, alignment; bool several; bool antialias; };
    const Case cases[] = {
        {40, 0, 0, 0, 0, false, false},   // box wider and taller than the image: cut
        {40, 5, 7, 0, 1, true, true},
        {3, 10, 4, 8, 2, true, false},    // fits: drawn whole at the bottom right
        {60, 2, 2, 4, 0, true, true},
    };
    for (const Case& c : cases) {
        s.textPadding = c.padding;
        s.textXOffset = c.x;
        s.textYOffset = c.y;
        s.textPosition = static_cast<int8_t>(c.position);
        s.textAlignment = static_cast<int8_t>(c.alignment);
        s.text = c.several ? QStringLiteral("First line%eol%x%eol%Third one") : QStringLiteral("Mark it");
        s.textAntialiasing = c.antialias ? 1 : 0;
        s.backColor = QStringLiteral("203040");
        s.backOpacity = 200;
        const int W = 90, H = 60;
        FIBITMAP* drawn = DrawWatermark(ImagePtr(SolidImage(W, H, 24, Grey)), W, H, s, task, result).release();
        ASSERT_NE(drawn, nullptr);

        FIBITMAP* mark = RenderTextWatermark(s, task, result);
        ASSERT_NE(mark, nullptr);
        int keepW = Width(mark), keepH = Height(mark);
        // This is the cutting rule: a box that does not fit beside its offset keeps the image size
        // less that offset, so with offsets 5 and 7 a box larger than the image is cut to 85 x 53.
        // A box that fits keeps its size.
        if (keepW + c.x > W) keepW = W - c.x;
        if (keepH + c.y > H) keepH = H - c.y;
        FIBITMAP* cut = FreeImage_Copy(mark, 0, 0, keepW, keepH);
        FreeImage_Unload(mark);
        // The placement is given the cut size, not the full one. With the full size a large box
        // would be placed outside the image at its left or top.
        const QPoint at = PlaceWatermark(W, H, keepW, keepH, s);
        // The new canvas is zero-filled and so fully transparent, which leaves the grey image
        // showing wherever the mark is not pasted.
        FIBITMAP* canvas = FreeImage_AllocateT(FIT_BITMAP, W, H, 32);
        // An alpha above 255 tells FreeImage to copy the pixels without blending, so the mark's
        // own alpha reaches the canvas. The blending happens once, in the composite below, which
        // lays the 32-bit canvas over the 24-bit image.
        ASSERT_TRUE(FreeImage_Paste(canvas, cut, at.x(), at.y(), 256));
        FreeImage_Unload(cut);
        FIBITMAP* grey = SolidImage(W, H, 24, Grey);
        FIBITMAP* expected = FreeImage_Composite(canvas, FALSE, nullptr, grey);
        FreeImage_Unload(canvas);
        FreeImage_Unload(grey);
        EXPECT_EQ(FirstDifference(drawn, expected), "") << "padding " << c.padding << " position " << c.position;
        FreeImage_Unload(expected);
        FreeImage_Unload(drawn);
    }
}

TEST_F(TextWatermark, ManyLinesOnASmallImage)
{
    // Thousands of lines: only those that land in the image cost anything.
    QStringList lines;
    for (int i = 0; i < 3000; ++i) lines << QStringLiteral("line %1").arg(i);
    s.text = lines.join(QStringLiteral("%eol%"));
    // Unblended, opaque text gives pure white pixels, and the invisible box leaves the rest black,
    // so a single white pixel proves that a letter was drawn.
    s.textAntialiasing = 0;
    s.fontColor = QStringLiteral("FFFFFF");
    s.backOpacity = 0;
    FIBITMAP* image = DrawWatermark(ImagePtr(SolidImage(80, 40, 24, Black)), 80, 40, s, task, result).release();
    ASSERT_NE(image, nullptr);
    // The first line is there, in white.
    bool white = false;
    // The box is far taller than the image and is cut to 40 - 10 = 30 rows, which position 8 puts
    // at 40 - 30 - 10 = 0. The first line therefore lies at the very top.
    for (int y = 0; y < 20 && !white; ++y)
        for (int x = 0; x < 40 && !white; ++x) white = At(image, x, y) == White;
    EXPECT_TRUE(white);
    FreeImage_Unload(image);
}

}  // namespace
}  // namespace quorvel
