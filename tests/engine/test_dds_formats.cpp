// The block formats of our own DDS road, read back by other programs: every
// format over a table of sizes and kinds of picture, each file checked by the
// strict header check, Pillow (with a PSNR floor per format), nvddsinfo and
// ImageMagick where they know the form.

#include "cli/command_line.h"
#include "engine/encoders/block_encoders.h"
#include "engine/pipeline/dds_formats.h"
#include "engine/host/engine.h"
#include "engine/host/format_table.h"
#include "engine/host/worker.h"
#include "settings/keywords.h"
#include "console_job.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <FreeImage.h>
#include <IL/il.h>
#include <IL/ilu.h>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <squish.h>

#include <algorithm>
#include <cmath>
#include <map>

using namespace quorvel;
using quorvel::test::DdsProblems;
using quorvel::test::ReadFile;
using quorvel::test::RunProgram;
using quorvel::test::SourceDir;
using quorvel::test::TempDir;

namespace {

enum class Kind { Opaque, HardAlpha, SoftAlpha, Grey, NormalMap };
const char* KindName(Kind k)
{
    static const char* names[] = {"opaque", "hard-alpha", "soft-alpha", "grey", "normal-map"};
    return names[static_cast<int>(k)];
}
constexpr Kind kKinds[] = {Kind::Opaque, Kind::HardAlpha, Kind::SoftAlpha, Kind::Grey, Kind::NormalMap};

struct Size {
    unsigned width, height;
};
constexpr Size kSizes[] = {{1, 1}, {3, 5}, {4, 4}, {17, 9}, {256, 256}, {4097, 3}};

// What a reader makes of a format, and how close it must come to the source.
struct FormatCase {
    const char* keyword;
    const char* fourCc;       // the legacy header's; nullptr: DX10 even under "AUTO"
    const char* pillowMode;   // as Pillow 9.4 opens it
    bool pillowDx10;          // Pillow also opens the DX10 form
    bool magick;              // ImageMagick 6.9 reads it
    double colourFloor;       // dB over the channels the format keeps
    double alphaFloor;        // 0: alpha not kept (or only its 1-bit form)
    int channels;             // colour channels kept: 1 red, 2 red and green, 3 all
};
// Floors: generous for any correct encoder on smooth pictures, far above what
// swapped channels or wrong endpoints give (those land near 10 dB).
const FormatCase kFormats[] = {
    {"bc1", "DXT1", "RGBA", false, true, 30, 0, 3},
    {"bc1a", "DXT1", "RGBA", false, true, 30, 0, 3},
    {"bc2", "DXT3", "RGBA", false, true, 30, 28, 3},
    {"bc3", "DXT5", "RGBA", false, true, 30, 32, 3},
    {"bc4", "ATI1", "L", false, false, 33, 0, 1},
    {"bc5", "ATI2", "RGB", true, false, 33, 0, 2},
    {"bc7", nullptr, "RGBA", true, false, 33, 33, 3},
    {"rgba8", nullptr, "RGBA", true, true, 99, 99, 3},
};

// Smooth content with an edge, red, green and blue apart, as textures are.
void FillPixel(Kind kind, unsigned x, unsigned y, unsigned w, unsigned h, BYTE* p)
{
    // Ramps that repeat every 128 pixels, so a small picture is as smooth as a large one.
    (void)w;
    (void)h;
    const double u = (x % 128) / 127.0, v = (y % 128) / 127.0;
    const double wave = 0.5 + 0.5 * std::sin(6.0 * u + 4.0 * v);
    double r = 40 + 180 * u, g = 220 - 150 * v, b = 60 + 120 * wave, a = 255;
    if (x >= 40 && x < 80) r = 250 - 60 * v;  // a vertical band with hard edges
    switch (kind) {
    case Kind::HardAlpha: a = ((x / 6 + y / 5) % 3 == 0) ? 0 : 255; break;
    case Kind::SoftAlpha: a = 20 + 225 * (0.6 * u + 0.4 * wave); break;
    case Kind::Grey: g = b = r = 30 + 200 * (0.7 * u + 0.3 * wave); break;
    case Kind::NormalMap: {
        // The normal of a bumpy height field, as 128 + 127 n.
        const double dx = 0.6 * std::cos(6.0 * u + 4.0 * v), dy = 0.4 * std::cos(6.0 * u + 4.0 * v);
        const double len = std::sqrt(dx * dx + dy * dy + 1);
        r = 128 + 127 * (-dx / len);
        g = 128 + 127 * (-dy / len);
        b = 128 + 127 * (1 / len);
        break;
    }
    default: break;
    }
    p[FI_RGBA_RED] = static_cast<BYTE>(std::lround(r));
    p[FI_RGBA_GREEN] = static_cast<BYTE>(std::lround(g));
    p[FI_RGBA_BLUE] = static_cast<BYTE>(std::lround(b));
    p[FI_RGBA_ALPHA] = static_cast<BYTE>(std::lround(a));
}

class DdsFormats : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        test::StartLinkedInEngine();
    }

    // The picture as a PNG: 32-bit, or 8-bit grey for the grey kind.
    QString Png(Kind kind, Size size)
    {
        const QString path = in.file(QStringLiteral("%1-%2x%3.png").arg(QLatin1String(KindName(kind))).arg(size.width).arg(size.height));
        if (QFile::exists(path)) return path;
        FIBITMAP* dib = FreeImage_Allocate(int(size.width), int(size.height), 32);
        for (unsigned y = 0; y < size.height; ++y) {
            BYTE* row = FreeImage_GetScanLine(dib, int(size.height - 1 - y));
            for (unsigned x = 0; x < size.width; ++x) FillPixel(kind, x, y, size.width, size.height, row + 4 * x);
        }
        if (kind == Kind::Grey) {
            FIBITMAP* grey = FreeImage_ConvertToGreyscale(dib);
            FreeImage_Unload(dib);
            dib = grey;
        }
        EXPECT_TRUE(FreeImage_Save(FIF_PNG, dib, QFile::encodeName(path).constData(), PNG_Z_BEST_SPEED));
        FreeImage_Unload(dib);
        return path;
    }

    struct Result {
        int written = 0;
        QString path;
        QString failure;
        QString bpp;  // what "%bpp%" gave
    };

    Result Convert(const QString& input, const QStringList& options, const QString& name)
    {
        AppSettings s;
        ConversionJob job;
        const ConversionTask task = test::PrepareConsoleConversion(options + QStringList{QStringLiteral("--filename-mask=") + name + QStringLiteral("-%bpp%.%ext%")}, out.path(), input, s, job);
        Result r;
        ConversionResult done;
        r.written = ConvertOneFile(s, task, done);
        r.path = done.outputPath;
        r.failure = done.failure;
        const QString base = QFileInfo(done.outputPath).completeBaseName();
        r.bpp = base.mid(base.lastIndexOf(u'-') + 1);
        return r;
    }

    // Pillow's view of many files at once: file -> its JSON line.
    std::map<QString, QJsonObject> Pillow(const QStringList& pairs)
    {
        std::map<QString, QJsonObject> result;
        const auto r = RunProgram(QStringLiteral("/usr/bin/python3"),
                                  QStringList{SourceDir() + QStringLiteral("/tests/support/dds_formats_check.py")} + pairs, 600000);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        for (const QString& line : r.out.split(u'\n', Qt::SkipEmptyParts)) {
            const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
            result[o.value(QStringLiteral("file")).toString()] = o;
        }
        return result;
    }

    TempDir in;
    TempDir out;
};

struct Written {
    QString path, png;
    const FormatCase* format;
    Kind kind;
    Size size;
    bool dx10;
};

TEST_F(DdsFormats, EveryFormatSizeAndKindReadsBackInOtherReaders)
{
    std::vector<Written> files;
    for (const FormatCase& f : kFormats)
        for (const bool dx10 : {false, true})
            for (const Size size : kSizes)
                for (const Kind kind : kKinds) {
                    const QString png = Png(kind, size);
                    const QString name = QStringLiteral("%1-%2-%3-%4x%5")
                                             .arg(QLatin1String(f.keyword), dx10 ? "dx10" : "auto",
                                                  QLatin1String(KindName(kind)))
                                             .arg(size.width)
                                             .arg(size.height);
                    SCOPED_TRACE(name.toStdString());
                    const Result r = Convert(png,
                                             {QStringLiteral("--dds-format=") + QString::fromLatin1(f.keyword).toUpper(),
                                              QStringLiteral("--dds-header=") + QLatin1String(dx10 ? "dx10" : "AUTO")},
                                             name);
                    ASSERT_EQ(r.written, 1) << r.failure.toStdString();
                    const QByteArray bytes = ReadFile(r.path);
                    EXPECT_EQ(DdsProblems(bytes, int(size.width), int(size.height)).toStdString(), "");
                    // The header form asked for: the FourCC, or DX10 where there is none.
                    const bool expectDx10 = dx10 || (!f.fourCc && QLatin1String(f.keyword) != QLatin1String("rgba8"));
                    if (expectDx10) { EXPECT_EQ(bytes.mid(84, 4), QByteArray("DX10")); }
                    else if (f.fourCc) EXPECT_EQ(bytes.mid(84, 4), QByteArray(f.fourCc));
                    else EXPECT_EQ(bytes.mid(80, 4), QByteArray("\x41\0\0\0", 4));
                    const QString wantBpp = QLatin1String(f.keyword) == QLatin1String("rgba8") ? QStringLiteral("32")
                                            : (QByteArray(f.keyword) == "bc1" || QByteArray(f.keyword) == "bc1a" || QByteArray(f.keyword) == "bc4")
                                                ? QStringLiteral("4")
                                                : QStringLiteral("8");
                    EXPECT_EQ(r.bpp, wantBpp);
                    files.push_back({r.path, png, &f, kind, size, expectDx10});
                }

    QStringList pairs;
    for (const Written& w : files)
        if (!w.dx10 || w.format->pillowDx10) pairs << w.path << w.png;
    const auto pillow = Pillow(pairs);
    for (const Written& w : files) {
        if (w.dx10 && !w.format->pillowDx10) continue;
        SCOPED_TRACE(QFileInfo(w.path).fileName().toStdString());
        const auto it = pillow.find(w.path);
        ASSERT_NE(it, pillow.end());
        const QJsonObject& o = it->second;
        ASSERT_FALSE(o.contains(QStringLiteral("error"))) << o.value(QStringLiteral("error")).toString().toStdString();
        EXPECT_EQ(o.value(QStringLiteral("mode")).toString(), QLatin1String(w.format->pillowMode));
        EXPECT_EQ(o.value(QStringLiteral("width")).toInt(), int(w.size.width));
        EXPECT_EQ(o.value(QStringLiteral("height")).toInt(), int(w.size.height));
        const QJsonArray channel = o.value(QStringLiteral("psnr")).toArray();
        const bool keyBc1a = QByteArray(w.format->keyword) == "bc1a";
        // Colour under a hole of BC1A is black by the format's definition: measure the opaque pixels.
        const bool holes = keyBc1a && (w.kind == Kind::HardAlpha || w.kind == Kind::SoftAlpha);
        if (holes) {
            EXPECT_GE(o.value(QStringLiteral("opaque_rgb")).toDouble(), w.format->colourFloor);
        } else {
            for (int c = 0; c < w.format->channels; ++c)
                EXPECT_GE(channel[c].toDouble(), w.format->colourFloor) << "channel " << c;
        }
        if (w.format->alphaFloor > 0) { EXPECT_GE(channel[3].toDouble(), w.format->alphaFloor) << "alpha"; }
        // 1-bit alpha survives exactly where the format keeps any alpha.
        // BC7 may move an endpoint of 0 or 255 by a step of its alpha precision.
        if (w.kind == Kind::HardAlpha && w.format->channels == 3 && QByteArray(w.format->keyword) != "bc1") {
            if (QByteArray(w.format->keyword) == "bc7") {
                EXPECT_GE(channel[3].toDouble(), 45.0) << "1-bit alpha";
            } else {
                EXPECT_EQ(channel[3].toDouble(), 99.0) << "1-bit alpha";
            }
        }
        // Colour only: no holes, whatever the source's alpha.
        if (QByteArray(w.format->keyword) == "bc1" && w.kind != Kind::HardAlpha && w.kind != Kind::SoftAlpha) {
            EXPECT_EQ(channel[3].toDouble(), 99.0);
        }
    }

    // nvddsinfo knows every legacy form; ImageMagick the DXT ones and 32-bit BGRA.
    for (const Written& w : files) {
        if (w.dx10 || (w.size.width != 17 && w.size.width != 256) || w.kind != Kind::SoftAlpha) continue;
        SCOPED_TRACE(QFileInfo(w.path).fileName().toStdString());
        uint32_t levels = 1;
        for (uint32_t m = std::max(w.size.width, w.size.height); m > 1; m >>= 1) ++levels;
        const auto nv = RunProgram(QStringLiteral("nvddsinfo"), {w.path});
        EXPECT_EQ(nv.exitCode, 0);
        EXPECT_TRUE(nv.out.contains(QStringLiteral("Mipmap count: %1").arg(levels))) << nv.out.toStdString();
        if (!w.format->magick) continue;
        const auto im = RunProgram(QStringLiteral("identify"), {w.path});
        EXPECT_EQ(im.exitCode, 0) << im.err.toStdString();
        EXPECT_TRUE(im.out.contains(QStringLiteral("DDS %1x%2").arg(w.size.width).arg(w.size.height))) << im.out.toStdString();
    }
}

TEST_F(DdsFormats, SrgbAndLinearNumbersInTheDx10Header)
{
    struct Case {
        const char* format;
        const char* space;
        uint32_t dxgi;
    };
    const Case cases[] = {{"bc1", "srgb", 72}, {"bc1", "linear", 71}, {"bc2", "srgb", 75}, {"bc3", "SRGB", 78},
                          {"bc3", "linear", 77}, {"bc4", "srgb", 80}, {"bc5", "srgb", 83}, {"bc7", "srgb", 99},
                          {"bc7", "linear", 98}, {"rgba8", "srgb", 29}, {"rgba8", "Linear", 28}};
    const QString png = Png(Kind::Opaque, {17, 9});
    for (const Case& c : cases) {
        for (const char* header : {"dx10", "auto"}) {
            SCOPED_TRACE(std::string(c.format) + " " + c.space + " " + header);
            const Result r = Convert(png, {QStringLiteral("--dds-format=") + QLatin1String(c.format),
                                           QStringLiteral("--dds-color-space=") + QLatin1String(c.space),
                                           QStringLiteral("--dds-header=") + QLatin1String(header)},
                                     QStringLiteral("%1-%2-%3").arg(QLatin1String(c.format), QLatin1String(c.space), QLatin1String(header)));
            ASSERT_EQ(r.written, 1) << r.failure.toStdString();
            const QByteArray b = ReadFile(r.path);
            ASSERT_GE(b.size(), 148);
            const bool dx10 = QByteArray(header) == "dx10" || QByteArray(c.format) == "bc7";
            EXPECT_EQ(b.mid(84, 4) == "DX10", dx10);
            if (dx10) { EXPECT_EQ(uint8_t(b[128]) | (uint8_t(b[129]) << 8), c.dxgi); }
        }
    }
}

// "AUTO" from the alpha after every step: the FourCC and the alpha mode say which.
TEST_F(DdsFormats, AutoChoosesByAlpha)
{
    struct Case {
        Kind kind;
        const char* quality;
        const char* fourCc;
        const char* bpp;
    };
    const Case cases[] = {
        {Kind::Opaque, "normal", "DXT1", "4"},   {Kind::HardAlpha, "normal", "DXT1", "4"},
        {Kind::SoftAlpha, "normal", "DXT5", "8"}, {Kind::SoftAlpha, "best", "DX10", "8"},
        {Kind::Grey, "best", "DXT1", "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(KindName(c.kind)) + " " + c.quality);
        const QString png = Png(c.kind, {17, 9});
        const Result r = Convert(png, {QStringLiteral("--dds-format=auto"), QStringLiteral("--dds-quality=") + QLatin1String(c.quality)},
                                 QStringLiteral("auto-%1-%2").arg(QLatin1String(KindName(c.kind)), QLatin1String(c.quality)));
        ASSERT_EQ(r.written, 1) << r.failure.toStdString();
        const QByteArray b = ReadFile(r.path);
        EXPECT_EQ(b.mid(84, 4), QByteArray(c.fourCc));
        EXPECT_EQ(r.bpp, QLatin1String(c.bpp));
        if (QByteArray(c.fourCc) == "DX10") { EXPECT_EQ(uint8_t(b[128]), 99); }
    }
    // A BC1A file of the hard-alpha picture keeps its holes; BC1 of the opaque one has none.
    const auto pillow = Pillow({out.file(QStringLiteral("auto-hard-alpha-normal-4.dds")), Png(Kind::HardAlpha, {17, 9})});
    ASSERT_EQ(pillow.size(), 1u);
    EXPECT_EQ(pillow.begin()->second.value(QStringLiteral("psnr")).toArray()[3].toDouble(), 99.0);
}

// Each quality of the colour fits gives a sound file no worse than the fast one.
TEST_F(DdsFormats, QualitiesOfTheColourFit)
{
    const QString png = Png(Kind::SoftAlpha, {256, 256});
    QStringList pairs;
    for (const char* format : {"bc1", "bc3", "bc7"})
        for (const char* quality : {"fast", "normal", "best"}) {
            const Result r = Convert(png, {QStringLiteral("--dds-format=") + QLatin1String(format),
                                           QStringLiteral("--dds-quality=") + QLatin1String(quality)},
                                     QStringLiteral("q-%1-%2").arg(QLatin1String(format), QLatin1String(quality)));
            ASSERT_EQ(r.written, 1) << r.failure.toStdString();
            EXPECT_EQ(DdsProblems(ReadFile(r.path), 256, 256).toStdString(), "");
            pairs << r.path << png;
        }
    const auto pillow = Pillow(pairs);
    for (int f = 0; f < 3; ++f) {
        const double fast = pillow.at(pairs[f * 6]).value(QStringLiteral("rgb")).toDouble();
        const double best = pillow.at(pairs[f * 6 + 4]).value(QStringLiteral("rgb")).toDouble();
        EXPECT_GE(best + 0.05, fast) << pairs[f * 6].toStdString();
        EXPECT_GE(fast, 30.0);
    }
}

// Our road writes the chosen format only: a format whose self-check fails
// writes nothing, and a "DEVIL" run is the same bytes as before.
TEST_F(DdsFormats, DevilKeepsItsBytesAndAnUnknownCodeWritesNothing)
{
    const QString png = Png(Kind::SoftAlpha, {17, 9});
    const Result plain = Convert(png, {}, QStringLiteral("plain"));
    const Result devil = Convert(png, {QStringLiteral("--dds-format=devil")}, QStringLiteral("devil"));
    ASSERT_EQ(plain.written, 1);
    ASSERT_EQ(devil.written, 1);
    EXPECT_EQ(ReadFile(plain.path), ReadFile(devil.path));
    EXPECT_EQ(plain.bpp, QStringLiteral("32"));

    AppSettings s;
    ConversionJob job;
    ResetSettings(s, true);
    ResetConversionJob(job);
    s.ddsFormat = 42;  // a code no keyword gives, as a hand-edited config.ini may hold
    s.filenameMask = QStringLiteral("odd.%ext%");
    job.outputFolder = out.path() + u'/';
    job.outputFormat = QStringLiteral("dds");
    job.inputFormat = QStringLiteral("png");
    job.autoBpp = 1;
    ConversionResult done;
    EXPECT_EQ(ConvertOneFile(s, TaskForFile(job, png), done), 0);
    EXPECT_FALSE(done.failure.isEmpty());
    EXPECT_FALSE(QFile::exists(out.file(QStringLiteral("odd.dds"))));
}

// PSNR of a level's colour after `encode`, decoded by our reader of the format.
double LevelColourPsnr(const LevelView& level, DdsFormatChoice format, BlockRowEncoder encode, EncodeEffort q)
{
    const DdsFormatInfo& f = *FindDdsFormat(format);
    const uint32_t across = (level.width + 3) / 4, down = (level.height + 3) / 4;
    std::vector<uint8_t> out(size_t{across} * down * f.blockBytes);
    encode(level, 0, down, EncodeOptions{.effort = q}, out.data());
    double sum = 0;
    for (uint32_t b = 0; b < across * down; ++b) {
        uint8_t source[64], decoded[64];
        GatherBlock(level, b % across * 4, b / across * 4, source);
        DecodeFormatBlock(f.block, &out[size_t{b} * f.blockBytes], decoded);
        for (int i = 0; i < 64; ++i)
            if (i % 4 != 3) sum += (double(decoded[i]) - source[i]) * (double(decoded[i]) - source[i]);
    }
    return 10 * std::log10(255.0 * 255.0 / (sum / (across * down * 48.0)));
}

// libsquish's own fit of every block of the level, as a yardstick.
void SquishFitRows(int fit, const LevelView& level, uint32_t first, uint32_t end, uint8_t* out)
{
    const uint32_t across = (level.width + 3) / 4;
    for (uint32_t by = first; by < end; ++by)
        for (uint32_t bx = 0; bx < across; ++bx) {
            uint8_t rgba[64];
            GatherBlock(level, bx * 4, by * 4, rgba);
            for (int i = 0; i < 16; ++i) rgba[4 * i + 3] = 255;
            squish::Compress(rgba, out + (size_t{by} * across + bx) * 8, squish::kDxt1 | fit);
        }
}

// Our BC1 "normal" beats libsquish's cluster fit, and "best" its iterative
// cluster fit, on a photo-like picture: smooth ramps under mild noise.
TEST(BlockEncoders, Bc1QualitiesBeatLibsquishFits)
{
    constexpr uint32_t kSide = 96;
    std::vector<uint8_t> bgra(kSide * kSide * 4);
    uint32_t seed = 7;
    for (uint32_t i = 0; i < kSide * kSide; ++i) {
        const double u = double(i % kSide) / kSide, v = double(i / kSide) / kSide;
        const double base[3] = {60 + 150 * u * v, 200 - 120 * v + 30 * std::sin(9 * u), 90 + 100 * std::cos(5 * u + 3 * v)};
        for (int c = 0; c < 3; ++c) {
            seed = seed * 1664525u + 1013904223u;
            bgra[4 * i + 2 - c] = static_cast<uint8_t>(std::clamp(base[c] + int(seed >> 29) - 4, 0.0, 255.0));
        }
        bgra[4 * i + 3] = 255;
    }
    const LevelView level{bgra.data(), kSide, kSide, true, false};
    auto squishPsnr = [&](int fit) {
        return LevelColourPsnr(level, DdsFormatChoice::Bc1,
                               fit == squish::kColourClusterFit
                                   ? BlockRowEncoder([](const LevelView& l, uint32_t a, uint32_t b, const EncodeOptions&,
                                                        uint8_t* o) { SquishFitRows(squish::kColourClusterFit, l, a, b, o); })
                                   : BlockRowEncoder([](const LevelView& l, uint32_t a, uint32_t b, const EncodeOptions&,
                                                        uint8_t* o) { SquishFitRows(squish::kColourIterativeClusterFit, l, a, b, o); }),
                               EncodeEffort::Normal);
    };
    const double normal = LevelColourPsnr(level, DdsFormatChoice::Bc1, EncodeBc1Rows, EncodeEffort::Normal);
    const double best = LevelColourPsnr(level, DdsFormatChoice::Bc1, EncodeBc1Rows, EncodeEffort::Best);
    EXPECT_GT(normal, squishPsnr(squish::kColourClusterFit));
    EXPECT_GT(best, squishPsnr(squish::kColourIterativeClusterFit));
}

// The encoders load libsquish by its functions' C++ names: those names must be
// the functions squish.h declares, the ones this program links.
TEST(BlockEncoders, LibsquishLoadedByNameIsTheHeadersLibsquish)
{
    EXPECT_TRUE(BlockEncoderReady(BlockFormat::Bc1));
    const auto [compress, decompress] = LoadedSquishFunctions();
    EXPECT_EQ(compress, reinterpret_cast<const void*>(&squish::CompressMasked));
    EXPECT_EQ(decompress, reinterpret_cast<const void*>(&squish::Decompress));
}

// Every encoder spread over the work pool writes the bytes it writes on one
// thread, level by level: block rows are independent and nothing is shared.
// (Also the threads' test under ThreadSanitizer.)
TEST(DdsFormatsOnPool, EveryEncoderWritesTheBytesOfOneThread)
{
    std::vector<std::vector<uint8_t>> pixels;
    std::vector<LevelView> levels;
    uint32_t seed = 3;
    for (uint32_t w = 256, h = 264; ; w = std::max(1u, w / 2), h = std::max(1u, h / 2)) {
        std::vector<uint8_t>& bgra = pixels.emplace_back(size_t{w} * h * 4);
        for (size_t i = 0; i < bgra.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            const size_t px = i / 4;
            // Smooth with some noise, and alpha soft, hard and opaque by region.
            const int smooth = int((px % w) * 200 / w + (px / w) * 50 / h);
            bgra[i] = static_cast<uint8_t>(i % 4 == 3 ? (px % w < w / 3 ? 255 : px % w < 2 * w / 3 ? (seed >> 31) * 255 : smooth)
                                                      : smooth + int(seed >> 29));
        }
        levels.push_back({bgra.data(), w, h, true, true});
        if (w == 1 && h == 1) break;
    }
    for (const DdsFormatInfo& f : quorvel::DdsFormats())
        // "best" runs the same rows on the pool as "normal", only slower.
        for (EncodeEffort q : {EncodeEffort::Fast, EncodeEffort::Normal}) {
            SCOPED_TRACE(std::string(f.name) + " quality " + std::to_string(int(q)));
            const bool dx10 = f.fourCc == nullptr;
            const DdsPlan plan{.format = &f, .dx10 = dx10, .encode = {.effort = q, .rgbaOrder = dx10}};
            const DdsBytes pooled = EncodeDds(plan, levels, nullptr);
            ASSERT_TRUE(pooled.data);
            std::vector<uint8_t> alone;
            for (const LevelView& level : levels) {
                const size_t at = alone.size();
                alone.resize(at + DdsLevelBytes(f, level.width, level.height));
                const uint32_t rows = (level.height + 3) / 4;  // whole 4-row bands, blocks or not
                f.encode(level, 0, rows, plan.encode, alone.data() + at);
            }
            const size_t header = DdsHeaderBytes(plan);
            ASSERT_EQ(pooled.size, header + alone.size());
            EXPECT_TRUE(std::equal(alone.begin(), alone.end(), pooled.data.get() + header));
        }
}

TEST(DdsFormatTable, EveryKeywordButDevilAndAutoHasOneRow)
{
    const QStringList words = KeywordsOf(DdsFormat);
    EXPECT_EQ(words.size(), 10);
    for (int code = 0; code < words.size(); ++code) {
        const auto choice = static_cast<DdsFormatChoice>(code);
        const DdsFormatInfo* f = FindDdsFormat(choice);
        if (choice == DdsFormatChoice::Devil || choice == DdsFormatChoice::Auto) {
            EXPECT_EQ(f, nullptr);
            continue;
        }
        ASSERT_NE(f, nullptr) << words[code].toStdString();
        EXPECT_EQ(QString::fromLatin1(f->name).toLower(), words[code]);
        EXPECT_TRUE(EncoderSelfCheck(*f)) << f->name;
    }
}

}  // namespace

// A view whose rows in memory are padded names the same picture as one without
// padding: every encoder and the chain give the bytes of the packed rows.
TEST(LevelViewStride, PaddedRowsGiveThePackedBytes)
{
    constexpr uint32_t kWidth = 13, kHeight = 10, kPad = 12;
    std::vector<uint8_t> packed(size_t{kWidth} * kHeight * 4), padded(size_t{kWidth * 4 + kPad} * kHeight, 0xA5);
    uint32_t seed = 11;
    for (uint8_t& b : packed) b = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    for (uint32_t y = 0; y < kHeight; ++y)
        std::copy_n(&packed[size_t{y} * kWidth * 4], kWidth * 4, &padded[size_t{y} * (kWidth * 4 + kPad)]);
    const LevelView plain{packed.data(), kWidth, kHeight, true, true};
    const LevelView strided{padded.data(), kWidth, kHeight, true, true, kWidth * 4 + kPad};
    std::vector<const DdsFormatInfo*> formats{&DevilDxt1Format()};
    for (const DdsFormatInfo& f : quorvel::DdsFormats()) formats.push_back(&f);
    for (const DdsFormatInfo* f : formats) {
        SCOPED_TRACE(f->name);
        const uint64_t bytes = DdsLevelBytes(*f, kWidth, kHeight);
        std::vector<uint8_t> a(bytes), b(bytes);
        for (const bool rgbaOrder : {false, true}) {
            const EncodeOptions options{.effort = EncodeEffort::Fast, .rgbaOrder = rgbaOrder};
            f->encode(plain, 0, (kHeight + 3) / 4, options, a.data());
            f->encode(strided, 0, (kHeight + 3) / 4, options, b.data());
            EXPECT_EQ(a, b);
        }
    }
    MipmapOptions options;
    options.filter = MipmapFilterKind::Kaiser;
    options.coverageThreshold = 128;
    const MipmapChain one = BuildMipmapChain(plain, options), other = BuildMipmapChain(strided, options);
    ASSERT_EQ(one.levels.size(), other.levels.size());
    for (size_t n = 1; n < one.levels.size(); ++n) {
        const LevelView& l = one.levels[n];
        EXPECT_TRUE(std::equal(l.pixels, l.pixels + size_t{l.width} * l.height * 4, other.levels[n].pixels)) << "level " << n;
    }
}
