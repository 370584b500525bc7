// Whole conversions, written once by our encoder and once by DevIL's own
// writer: the files must be the same, byte for byte.

#include "cli/command_line.h"
#include "engine/pipeline/dds_encoder.h"
#include "engine/host/drawing.h"
#include "engine/host/engine.h"
#include "engine/host/format_table.h"
#include "engine/host/worker.h"
#include "console_job.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <FreeImage.h>
#include <IL/il.h>
#include <IL/ilu.h>
#include <QDir>
#include <QFile>

#include <random>

using namespace quorvel;
using quorvel::test::ReadFile;
using quorvel::test::TempDir;

namespace {

// Runs each conversion twice from the same input and options, changing the writer in between.
// gtest builds a new fixture object per test, so both folders are new each time, while the engine,
// the writer choice and the run font outlive a test.
class DdsPipeline : public ::testing::Test {
protected:
    // gtest calls this once before the first test of the suite, so the tests share one started
    // engine.
    static void SetUpTestSuite()
    {
        test::StartLinkedInEngine();
        UseDrawing(&BuiltInDrawing());
    }
    void TearDown() override
    {
        // ExpectSameBytes ends on the Devil writer, so the choice is put back for whatever runs
        // next in this process.
        UseDdsWriter(DdsWriter::Ours);
        if (RunFontLoaded()) ReleaseRunFont();
    }

    // A picture written as a PNG file: RGBA noise, or one colour.
    QString Png(const QString& name, unsigned width, unsigned height, uint32_t seed, bool flat = false)
    {
        FIBITMAP* dib = FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), 32);
        std::mt19937 rng(seed);
        for (unsigned y = 0; y < height; ++y) {
            BYTE* row = FreeImage_GetScanLine(dib, static_cast<int>(y));
            for (unsigned x = 0; x < width; ++x) {
                // The caller gives the seed, so a picture has the same pixels on each run. Noise
                // takes the top 8 of 32 random bits; a flat picture gets 0x80, 0x81 and 0x82,
                // which differ so that swapped channels still show.
                for (int c = 0; c < 3; ++c) row[4 * x + c] = flat ? static_cast<BYTE>(0x80 + c) : static_cast<BYTE>(rng() >> 24);
                // About one noise pixel in seven gets an alpha from 0 to 127; the others stay
                // opaque.
                row[4 * x + 3] = flat ? 255 : (rng() % 7 == 0 ? static_cast<BYTE>(rng() % 128) : 255);
            }
        }
        const QString path = in.file(name);
        EXPECT_TRUE(FreeImage_Save(FIF_PNG, dib, QFile::encodeName(path).constData(), PNG_Z_BEST_SPEED));
        FreeImage_Unload(dib);
        return path;
    }

    // One conversion with the writer given; the file's bytes, empty when none was written.
    QByteArray Convert(const QString& input, const QStringList& options, DdsWriter writer)
    {
        AppSettings s;
        ConversionJob job;
        const ConversionTask task = test::PrepareConsoleConversion(options, out.path(), input, s, job);
        // The font loaded for the first writer is kept for the second, so a caller that changes
        // font options must release it between cases.
        if (s.doWatermark == 1 && !RunFontLoaded()) {
            EXPECT_TRUE(LoadRunFont(s));
        }
        UseDdsWriter(writer);
        // The count keeps running between calls, so the check takes the difference: 1 after a file
        // written by Ours, 0 for Devil or when nothing was written.
        const uint64_t before = FilesEncodedByUs();
        ConversionResult done;
        const int written = ConvertOneFile(s, task, done);
        // Proof that the file came from the writer asked for, not from the fallback.
        EXPECT_EQ(FilesEncodedByUs() - before, writer == DdsWriter::Ours && written ? 1u : 0u);
        if (!written) return {};
        const QByteArray bytes = ReadFile(done.outputPath);
        // Removed so that the second writer does not meet the file of the first.
        QFile::remove(done.outputPath);
        return bytes;
    }

    // Both writers; false when the conversion wrote nothing (the caller says whether that is right).
    bool ExpectSameBytes(const QString& input, const QStringList& options = {})
    {
        SCOPED_TRACE(QFileInfo(input).fileName().toStdString() + " " + options.join(u' ').toStdString());
        const QByteArray ours = Convert(input, options, DdsWriter::Ours);
        const QByteArray theirs = Convert(input, options, DdsWriter::Devil);
        // Two empty results pass both checks, which is why the return value reports an empty one.
        // If just one writer produces nothing, the sizes differ and the test fails.
        EXPECT_EQ(ours.size(), theirs.size());
        EXPECT_TRUE(ours == theirs) << "the files differ";
        return !ours.isEmpty();
    }

    TempDir in;
    TempDir out;
};

TEST_F(DdsPipeline, EveryValidPngSuiteFile)
{
    const QStringList files = QDir(quorvel::test::PngSuite(QString())).entryList({QStringLiteral("*.png")}, QDir::Files);
    // Without this, an empty folder would go through the loop with nothing compared.
    ASSERT_GT(files.size(), 100);
    int converted = 0;
    for (const QString& name : files) {
        // PngSuite gives its deliberately corrupt files names that begin with x.
        if (name.startsWith(u'x')) continue;
        // A true result adds 1. A file that yields no output does not fail by itself here, but the
        // total must still pass 100.
        converted += ExpectSameBytes(quorvel::test::PngSuite(name));
    }
    EXPECT_GT(converted, 100);
}

TEST_F(DdsPipeline, GeometryAndColourSteps)
{
    const char* files[] = {"basn0g01.png", "basn0g16.png", "basn2c16.png", "basn3p04.png", "basn4a08.png",
                           "basn4a16.png", "basn6a08.png", "basn6a16.png", "tbbn3p08.png", "s03n3p01.png"};
    // Each of the ten files goes through each of these ten option sets, 100 comparisons in all.
    // The resizes include 4097 by 3 and 1 by 1, to reach very long and very small pictures.
    const QStringList runs[] = {
        {"--rotation=90", "--width=50", "--width-unit=percent", "--height=25", "--height-unit=percent"},
        {"--rotation=30"},
        {"--rotation=30", "--rotation-type=advanced"},
        {"--flip-horizontal", "--flip-vertical"},
        {"--brightness=20", "--contrast=20", "--gamma=1.5", "--invert"},
        {"--greyscale"},
        {"--threshold=128"},
        {"--width=4097", "--height=3"},
        {"--width=3", "--height=5"},
        {"--width=1", "--height=1"},
    };
    for (const char* file : files)
        for (const QStringList& run : runs) EXPECT_TRUE(ExpectSameBytes(quorvel::test::PngSuite(QString::fromLatin1(file)), run));
}

TEST_F(DdsPipeline, FramesAndWatermarks)
{
    const QString grey = Png(QStringLiteral("grey.png"), 100, 100, 0, true);
    const QString photo = Png(QStringLiteral("photo.png"), 640, 480, 1);
    const QString mark = Png(QStringLiteral("mark.png"), 100, 20, 2);
    // Larger than the 640 by 480 photo, so as a watermark it does not fit inside the picture.
    const QString big = Png(QStringLiteral("big.png"), 800, 600, 3);
    const QString broken = in.file(QStringLiteral("broken.png"));
    // The 8-byte PNG signature and 21 bytes of text, 29 in all: it starts like a PNG but holds no
    // image. Used as a watermark, it must not stop the photo from being written.
    quorvel::test::WriteFile(broken, QByteArray("\x89PNG\r\n\x1a\nthis is not a picture", 29));
    const QStringList frame{"--fr-solid-left=10", "--fr-solid-left-color=FF0000", "--fr-solid-top=10",
                            "--fr-solid-top-color=0000FF"};
    const QStringList box{"--wm-back-opacity=255", "--wm-back-color=000000", "--wm-font-color=FF0000",
                          "--wm-text-padding=4", "--wm-font=Arial"};
    const struct { QString input; QStringList options; } cases[] = {
        {grey, frame},
        {grey, frame + QStringList{"--fr-solid-opacity=128"}},
        {photo, {"--wm-image=" + mark, "--wm-image-position=BOTTOMRIGHT"}},
        {photo, {"--wm-image=" + mark, "--wm-image-boundary=FRAME", "--fr-solid-left=5", "--fr-solid-right=5",
                 "--fr-solid-top=5", "--fr-solid-bottom=5"}},
        {photo, {"--wm-image=" + big}},
        {photo, {"--wm-image=" + broken}},
        {photo, QStringList{"--wm-text=Mark %filename% - %yyyy%"} + box},
        {photo, QStringList{"--wm-text=Photo%EOL%Photo"} + box},
        {grey, QStringList{"--wm-text=Mark", "--wm-text-position=MIDDLECENTER", "--wm-text-rotation=30", "--wm-font=Arial"}},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(ExpectSameBytes(c.input, c.options));
        // Convert loads a font only when none is loaded, so without this the next text case would
        // reuse the font of the previous one.
        if (RunFontLoaded()) ReleaseRunFont();
    }
}

// Large and odd sizes: the top level goes to the pool in slices.
TEST_F(DdsPipeline, LargeAndOddSizes)
{
    EXPECT_TRUE(ExpectSameBytes(Png(QStringLiteral("wide.png"), 4097, 3, 4)));
    EXPECT_TRUE(ExpectSameBytes(Png(QStringLiteral("odd.png"), 1031, 777, 5)));
    EXPECT_TRUE(ExpectSameBytes(Png(QStringLiteral("one.png"), 1, 1, 6)));
}

}  // namespace
