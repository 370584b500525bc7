// The mipmap settings through whole conversions: level limits in the header
// and the data, read back by other programs; our filters in the written
// levels; "DEVIL" with every mipmap setting at its default (or a level limit
// that cuts nothing) gives DevIL's bytes.

#include "cli/command_line.h"
#include "engine/encoders/block_encoders.h"
#include "engine/pipeline/dds_formats.h"
#include "engine/host/engine.h"
#include "engine/host/format_table.h"
#include "engine/host/worker.h"
#include "console_job.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <FreeImage.h>
#include <IL/il.h>
#include <IL/ilu.h>
#include <QFile>
#include <QFileInfo>

#include <functional>

using namespace quorvel;
using quorvel::test::DdsProblems;
using quorvel::test::ReadFile;
using quorvel::test::RunProgram;
using quorvel::test::TempDir;

namespace {

// Reads four bytes at offset `at` as a little-endian number, whatever the host's byte order. Each
// byte is widened before its shift, so a top byte of 128 or more never reaches an int's sign bit.
// Nothing checks the range: `at` + 4 must lie within the array, so callers make sure the file
// isn't empty first.
uint32_t Le32(const QByteArray& b, int at)
{
    const auto* p = reinterpret_cast<const uint8_t*>(b.constData()) + at;
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Each test gets its own pair of folders: Png() writes sources to `in`, Convert() writes results
// to `out` and records what the engine reported. The engine itself is started once for the whole
// suite.
class MipmapFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        test::StartLinkedInEngine();
    }

    // A 32-bit PNG; `pixel` gives R, G, B, A of (x, y), top row 0.
    QString Png(const QString& name, unsigned width, unsigned height,
                const std::function<void(unsigned, unsigned, uint8_t*)>& pixel)
    {
        const QString path = in.file(name + QStringLiteral(".png"));
        FIBITMAP* dib = FreeImage_Allocate(int(width), int(height), 32);
        for (unsigned y = 0; y < height; ++y) {
            // FreeImage keeps the bottom row first, so row y from the top is scanline height - 1 -
            // y.
            BYTE* row = FreeImage_GetScanLine(dib, int(height - 1 - y));
            for (unsigned x = 0; x < width; ++x) {
                uint8_t rgba[4];
                pixel(x, y, rgba);
                // The FI_RGBA_ indices follow the channel order FreeImage was built with, so the
                // pixel callbacks can work in plain R, G, B, A.
                row[4 * x + FI_RGBA_RED] = rgba[0];
                row[4 * x + FI_RGBA_GREEN] = rgba[1];
                row[4 * x + FI_RGBA_BLUE] = rgba[2];
                row[4 * x + FI_RGBA_ALPHA] = rgba[3];
            }
        }
        // A non-fatal check, because gtest's ASSERT macros need a function returning void; the
        // bitmap is then still released below.
        EXPECT_TRUE(FreeImage_Save(FIF_PNG, dib, QFile::encodeName(path).constData(), PNG_Z_BEST_SPEED));
        FreeImage_Unload(dib);
        return path;
    }

    // The file written, or empty with the failure reported.
    QByteArray Convert(const QString& input, const QStringList& options, const QString& name)
    {
        // Settings and job start from their defaults on each call, so options from one conversion
        // can't leak into the next.
        AppSettings s;
        ConversionJob job;
        // The mask is added after the caller's options and names the output, so several
        // conversions in one test need different names to stay apart in `out`.
        const ConversionTask task = test::PrepareConsoleConversion(options + QStringList{QStringLiteral("--filename-mask=") + name + QStringLiteral(".%ext%")}, out.path(), input, s, job);
        ConversionResult done;
        // Any result but 1 counts as a failure. The empty return lets the caller stop, and
        // lastPath and lastMipmaps then still describe the previous conversion.
        if (ConvertOneFile(s, task, done) != 1) {
            ADD_FAILURE() << name.toStdString() << ": " << done.failure.toStdString();
            return {};
        }
        lastPath = done.outputPath;
        lastMipmaps = done.builtMipmaps;
        return ReadFile(done.outputPath);
    }

    TempDir in, out;
    // Both belong to the latest successful Convert(), so check them before converting again.
    QString lastPath, lastMipmaps;
};

// Level n of an uncompressed legacy file (B, G, R, A, top row first).
const uint8_t* Rgba8Level(const QByteArray& dds, int n, unsigned& width, unsigned& height)
{
    // Header offsets count from the start of the file, including the four magic bytes: height at
    // 12, width at 16.
    width = Le32(dds, 16);
    height = Le32(dds, 12);
    // Pixel data begins after 4 magic bytes and the 124-byte header; a file with the DX10 header
    // extension would need a larger offset.
    size_t at = 128;
    // Skips the n larger levels at four bytes a pixel. For 48x8 and n = 1 that is 128 + 48 * 8 * 4
    // = 1664, with 24x4 left in width and height. The returned pointer is into `dds`, which must
    // outlive it.
    for (int i = 0; i < n; ++i) {
        at += size_t{width} * height * 4;
        // A side that has reached 1 stays 1 while the other goes on halving.
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
    }
    return reinterpret_cast<const uint8_t*>(dds.constData()) + at;
}

}  // namespace

TEST_F(MipmapFiles, ALevelLimitWritesThatManyLevelsAndReadersAgree)
{
    const QString png = Png(QStringLiteral("ramp"), 64, 48, [](unsigned x, unsigned y, uint8_t* p) {
        // The factors keep every channel within a byte: at most 4 * 63 = 252 and 5 * 47 = 235,
        // with alpha falling from 255 to 129.
        p[0] = uint8_t(4 * x);
        p[1] = uint8_t(5 * y);
        p[2] = 90;
        p[3] = uint8_t(255 - 2 * x);
    });
    struct Case {
        const char* format;
        const char* filter;
        QStringList limits;
        int levels;
    };
    // A full chain for 64x48 has 7 levels, so each limit here really cuts. A minimum size of 4
    // ends at 8x6, as the next level, 4x3, has a side below 4. With both limits given the tighter
    // one wins: 5 levels are allowed, but the size stops at 4.
    const Case cases[] = {
        {"devil", "devil", {"--mipmap-levels=3"}, 3},
        {"devil", "box", {"--mipmap-levels=3"}, 3},
        {"bc1", "kaiser", {"--mipmap-levels=3"}, 3},
        {"bc3", "triangle", {"--mipmap-levels=3"}, 3},
        {"rgba8", "box", {"--mipmap-levels=3"}, 3},
        {"bc3", "devil", {"--mipmap-min-size=4"}, 4},  // 64x48 down to 8x6
        {"bc1", "box", {"--mipmap-levels=5", "--mipmap-min-size=4"}, 4},
        {"rgba8", "kaiser", {"--mipmap-levels=1"}, 1},
    };
    for (const Case& c : cases) {
        const QString name = QStringLiteral("%1-%2-%3").arg(QLatin1String(c.format), QLatin1String(c.filter)).arg(c.levels);
        QStringList options{QStringLiteral("--dds-format=") + QLatin1String(c.format),
                            QStringLiteral("--mipmap-filter=") + QLatin1String(c.filter)};
        const QByteArray dds = Convert(png, options + c.limits, name);
        // Must be fatal: the header read below would run past an empty array.
        ASSERT_FALSE(dds.isEmpty()) << name.toStdString();
        EXPECT_EQ(DdsProblems(dds, 64, 48, c.levels), QString()) << name.toStdString();
        // Offset 28 holds the header's mipmap count.
        EXPECT_EQ(Le32(dds, 28), uint32_t(c.levels)) << name.toStdString();
        // The comma and space before the number keep a count such as 13 from passing for 3.
        EXPECT_TRUE(lastMipmaps.endsWith(QStringLiteral(", %1 levels").arg(c.levels))) << lastMipmaps.toStdString();

        // The line end in the expected text does the same for longer numbers: 3 can't match 30.
        const auto nv = RunProgram(QStringLiteral("nvddsinfo"), {lastPath});
        EXPECT_TRUE(nv.out.contains(QStringLiteral("Mipmap count: %1\n").arg(c.levels))) << nv.out.toStdString();
        // Only the first line is compared, so further images listed for the same file would not
        // matter.
        const auto magick = RunProgram(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%w %h\n"), lastPath});
        EXPECT_EQ(magick.exitCode, 0) << magick.err.toStdString();
        EXPECT_TRUE(magick.out.startsWith(QStringLiteral("64 48\n"))) << magick.out.toStdString();
        // Pillow opens files lazily; load() makes it decode the pixels, not just read the header.
        const auto pillow = RunProgram(QStringLiteral("/usr/bin/python3"),
                                       {QStringLiteral("-c"), QStringLiteral("import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                                                                             "im.load(); print(im.size[0], im.size[1])"),
                                        lastPath});
        EXPECT_EQ(pillow.out.trimmed(), QStringLiteral("64 48")) << pillow.err.toStdString();
    }
}

TEST_F(MipmapFiles, DevilWithALimitThatCutsNothingKeepsDevilsBytes)
{
    // 37x21 is no multiple of the 4x4 block on either side, and its chain is 37x21, 18x10, 9x5,
    // 4x2, 2x1, 1x1. Those six levels make the limit of 6 below one that cuts nothing.
    const QString png = Png(QStringLiteral("noise"), 37, 21, [](unsigned x, unsigned y, uint8_t* p) {
        // Unsigned products wrap by definition, so the noise is the same on every run.
        const unsigned v = (x * 2654435761u) ^ (y * 40503u);
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
        p[3] = (x + y) % 7 == 0 ? 0 : 255;
    });
    const QByteArray devil = Convert(png, {}, QStringLiteral("plain"));
    ASSERT_FALSE(devil.isEmpty());
    EXPECT_TRUE(lastMipmaps.isEmpty());  // DevIL's road: nothing of ours ran
    const QByteArray limited = Convert(png, {QStringLiteral("--mipmap-levels=6")}, QStringLiteral("limited"));
    // Giving a limit has the chain reported, even where the bytes come out equal.
    EXPECT_EQ(lastMipmaps, QStringLiteral("devil (iluBuildMipmaps), 6 levels"));
    EXPECT_EQ(limited, devil);
    // Our filter with DevIL's encoding: other levels, the same top level and header.
    const QByteArray boxed = Convert(png, {QStringLiteral("--mipmap-filter=box")}, QStringLiteral("boxed"));
    ASSERT_EQ(boxed.size(), devil.size());
    // 37 by 21 pixels take 10 by 6 blocks of 8 bytes, so header and top level end at byte 608.
    EXPECT_EQ(boxed.left(128 + 10 * 6 * 8), devil.left(128 + 10 * 6 * 8));
    // With everything up to there equal, the difference must lie in the smaller levels.
    EXPECT_NE(boxed, devil);
    EXPECT_EQ(lastMipmaps, QStringLiteral("box, linear light, 6 levels"));
}

TEST_F(MipmapFiles, WrittenLevelsCarryTheFilterAndTheAlphaSettings)
{
    // A black and white checker of single pixels on the left, a red square
    // on transparent black on the right, further apart than the Kaiser reaches.
    const QString png = Png(QStringLiteral("checker"), 48, 8, [](unsigned x, unsigned y, uint8_t* p) {
        if (x < 16) {
            p[0] = p[1] = p[2] = (x + y) % 2 ? 255 : 0;
            p[3] = 255;
        } else {
            // The square starts on odd coordinates, so its edges fall inside the 2x2 groups that a
            // box averages. Level 1 column 16 covers source columns 32 and 33, of which only 33 is
            // red, giving partly transparent pixels.
            const bool red = x >= 33 && x < 39 && y >= 1 && y < 7;
            p[0] = red ? 255 : 0;
            p[1] = p[2] = 0;
            p[3] = red ? 255 : 0;
        }
    });
    struct Case {
        QStringList options;
        int grey;          // level 1 of the checker (a box reads only its own pixels); -1: not checked
        bool redKept;      // level 1 pixels of the square's edge stay pure red
        QString mipmaps;
    };
    // Half black and half white is 0.5 in linear light, which is stored as 188 in sRGB; averaging
    // the stored values gives 127.5, rounded to 128. Kaiser reads beyond its own 2x2 group, so its
    // grey isn't fixed here. The last case names no filter: alpha weighting alone moves the
    // default to box, and the report says why.
    const Case cases[] = {
        {{"--mipmap-filter=box"}, 188, false, "box, linear light, 6 levels"},
        {{"--mipmap-filter=box", "--dds-color-space=linear"}, 128, false, "box, stored values, 6 levels"},
        {{"--mipmap-filter=kaiser"}, -1, false, "kaiser, linear light, 6 levels"},
        {{"--mipmap-filter=kaiser", "--mipmap-alpha"}, -1, true, "kaiser, linear light, alpha-weighted colour, 6 levels"},
        {{"--mipmap-alpha"}, 188, true, "box (devil has no alpha weighting, coverage or normal maps), linear light, "
                                        "alpha-weighted colour, 6 levels"},
    };
    for (const Case& c : cases) {
        const QString name = c.options.join(QString()).remove(u'-').remove(u'=');
        const QByteArray dds = Convert(png, QStringList{QStringLiteral("--dds-format=rgba8")} + c.options, name);
        ASSERT_FALSE(dds.isEmpty());
        EXPECT_EQ(lastMipmaps, c.mipmaps);
        unsigned w = 0, h = 0;
        const uint8_t* l1 = Rgba8Level(dds, 1, w, h);
        // Fatal, since the loops below index by these sizes.
        ASSERT_EQ(w, 24u);
        ASSERT_EQ(h, 4u);
        int darkened = 0, partial = 0;
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x) {
                const uint8_t* p = l1 + (size_t{y} * w + x) * 4;
                // Columns 0 to 3 come from source columns 0 to 7, well inside the checker. Columns
                // from 12 on come from 24 and up, where only the red square has colour; those
                // between are left out.
                if (x < 4 && c.grey >= 0) {
                    EXPECT_EQ(p[0], c.grey) << name.toStdString() << " at " << x << "," << y;
                    EXPECT_EQ(p[1], c.grey);
                    EXPECT_EQ(p[2], c.grey);
                } else if (x >= 12 && p[3] != 0) {
                    partial += p[3] != 255;
                    // Bytes are B, G, R, so pure red is 0, 0, 255. Unweighted, an edge pixel of
                    // two red and two transparent black ones drops to 188 in linear light;
                    // weighted by alpha, the black counts for nothing and red stays 255.
                    darkened += p[2] != 255 || p[1] != 0 || p[0] != 0;
                }
            }
        // Without partly transparent pixels, the check for kept red would pass without testing an
        // edge.
        EXPECT_GT(partial, 0) << name.toStdString();
        EXPECT_EQ(darkened == 0, c.redKept) << name.toStdString() << " darkened " << darkened;
    }
}

TEST_F(MipmapFiles, NormalMapLevelsReachBc5AsUnitXAndY)
{
    // Columns of two unit normals, (0.8, 0, 0.6) and (0, 0.8, 0.6): their mean
    // (0.4, 0.4, 0.6) is short; renormalised it is (0.485, 0.485, 0.728).
    const QString png = Png(QStringLiteral("normals"), 8, 8, [](unsigned x, unsigned, uint8_t* p) {
        const double n[3] = {x % 2 ? 0.8 : 0.0, x % 2 ? 0.0 : 0.8, 0.6};
        // Maps -1..1 to 0..255: 0.8 becomes 230, 0 becomes 128 and 0.6 becomes 204.
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::lround((n[c] + 1) * 127.5));
        p[3] = 255;
    });
    for (bool normal : {true, false}) {
        QStringList options{QStringLiteral("--dds-format=bc5"), QStringLiteral("--mipmap-filter=box"),
                            QStringLiteral("--dds-color-space=linear")};
        if (normal) options << QStringLiteral("--normal-map");
        const QByteArray dds = Convert(png, options, normal ? QStringLiteral("unit") : QStringLiteral("short"));
        // BC5 takes 16 bytes per 4x4 block, and levels smaller than a block still fill one.
        ASSERT_EQ(dds.size(), 128 + 4 * 16 + 16 + 16 + 16);  // 8x8, 4x4, 2x2, 1x1
        EXPECT_EQ(lastMipmaps, normal ? QStringLiteral("box, normal map, 4 levels") : QStringLiteral("box, stored values, 4 levels"));
        uint8_t rgba[64];
        // Skips the header and the four blocks of the 8x8 level. Level 1 is exactly one block, so
        // all 16 decoded pixels are real ones.
        DecodeFormatBlock(BlockFormat::Bc5, reinterpret_cast<const uint8_t*>(dds.constData()) + 128 + 64, rgba);
        // Codes 230 and 128 (0.8 and 0): their plain mean 179 is the short vector's.
        const double want = normal ? (0.4 / std::sqrt(0.68) + 1) * 127.5 : 179.0;
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(rgba[4 * i], want, 1.5) << "pixel " << i << (normal ? " normal map" : "");
            EXPECT_NEAR(rgba[4 * i + 1], want, 1.5) << "pixel " << i;
        }
    }
}

TEST_F(MipmapFiles, TheConsoleDumpNamesTheSettingsAndTheChainBuilt)
{
    const QString png = Png(QStringLiteral("dump"), 64, 64, [](unsigned x, unsigned y, uint8_t* p) {
        p[0] = uint8_t(3 * x);
        p[1] = uint8_t(3 * y);
        p[2] = 40;
        // Alpha lies on both sides of the coverage threshold of 128 set in the profile.
        p[3] = x < 32 ? 255 : 100;
    });
    TempDir home;
    // A profile sets what the command line does not: its keys are the options' own.
    const QString profile = home.file(QStringLiteral("mip.txt"));
    quorvel::test::WriteFile(profile, "[CLI]\n--mipmap-alpha=1\n--alpha-coverage=128\n");
    // 64x64 could go down to 2x2 in 6 levels under the minimum size, so the limit of 5 decides the
    // count reported below.
    const auto r = quorvel::test::RunQuorvel({QStringLiteral("-d"), QStringLiteral("-i"), png, QStringLiteral("-o"), out.path(),
                                              QStringLiteral("--profile=") + profile, QStringLiteral("--mipmap-filter=kaiser"),
                                              QStringLiteral("--mipmap-levels=5"), QStringLiteral("--mipmap-min-size=2"),
                                              QStringLiteral("--dds-format=bc3")},
                                             home.path());
    // Each line is matched with its line end, so a value can't pass as the start of a longer one.
    for (const char* line : {"Mipmap Filter: kaiser", "Mipmap Alpha: 1", "Alpha Coverage: 128",
                             "Mipmap Levels: 5", "Mipmap Min Size: 2",
                             "Mipmaps built: kaiser, linear light, alpha-weighted colour, alpha coverage at 128, 5 levels"})
        EXPECT_TRUE(r.out.contains(QLatin1String(line) + u'\n')) << line << "\n" << r.out.toStdString();
}
