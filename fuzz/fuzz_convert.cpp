// Fuzz target: bytes as the input file of one conversion, with a mix of settings
// taken from the first bytes. Built for libFuzzer with clang, or with a replay
// main that runs a corpus (the regression test).

#include "engine/host/drawing.h"
#include "engine/host/engine.h"
#include "engine/host/format_table.h"
#include "engine/drawing/watermark.h"
#include "engine/host/worker.h"
#include "settings/app_settings.h"

#include "fuzz_one_thread.h"

#include <FreeImage.h>
#include <IL/il.h>
#include <IL/ilu.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

using namespace quorvel;

namespace {

// Turns each input into a settings record and a picture file, then runs one conversion to DDS on
// it. The first eight bytes steer the settings and the rest becomes the file on disk. Library
// set-up, the temporary folder and the font load happen once, in a harness that all runs share;
// settings, job and result are built anew each time. The conversion's result is not examined, so a
// refused picture counts as an ordinary run.
struct Harness {
    QTemporaryDir dir;
    QString input;
    QString out;
    bool fontLoaded = false;

    Harness()
    {
        ilInit();
        iluInit();
        FuzzOnOneThread();
        UseEngine(&BuiltInEngine());
        FreeImage_SetOutputMessage([](FREE_IMAGE_FORMAT, const char*) {});
        UseDrawing(&BuiltInDrawing());
        BuildInputFormats(Formats());
        BuildOutputFormats(Formats());
        input = dir.filePath(QStringLiteral("input.png"));
        // The trailing slash lets the clean-up after each run join this folder and a bare file
        // name directly.
        out = dir.filePath(QStringLiteral("out")) + u'/';
        QDir().mkpath(out);
        AppSettings s;
        ResetSettings(s, true);
        s.font = QStringLiteral("DejaVu Sans");
        fontLoaded = LoadWatermarkFont(s);
    }
};

Harness& TheHarness()
{
    // Built on the first call and kept until the process exits, when the temporary folder is
    // removed with it.
    static Harness h;
    return h;
}

// The fuzzer's memory budget, not the converter's limit: bigger claims are
// refused by the converter only above 2 GiB, far beyond a fuzzing run's memory.
bool SmallEnough(const uint8_t* data, size_t size)
{
    // Bytes whose header yields no size pass, so the converter's handling of broken files is
    // exercised too. The product is taken in 64 bits, since 65536 x 65536 would wrap to 0 in 32.
    uint32_t width = 0, height = 0;
    if (!PngHeaderSize(data, size, width, height)) return true;
    return uint64_t{width} * height <= 4'000'000;
}

// Reads p[0] to p[7], so the caller must supply at least eight bytes. Many bytes feed several
// settings, which are therefore not independent.
void Configure(AppSettings& s, const uint8_t* p)
{
    ResetSettings(s, true);
    const uint8_t mode = p[0];
    s.doImageRotation = mode & 1;
    // Stays within 0 to 364: 182 gives 364, and 183 wraps to 1, which is how odd angles arise.
    s.imageRotation = p[1] * 2 % 365;
    s.imageRotationType = (p[2] & 3);
    s.imageRotationBackColor = QStringLiteral("FF8000");
    s.doImageResize = (mode >> 1) & 1;
    s.imageWidth = 1 + p[3] % 200;
    s.imageHeight = 1 + p[4] % 200;
    s.imageWidthUnit = p[2] >> 7;
    s.imageHeightUnit = (p[2] >> 6) & 1;
    s.keepAspectRatio = (p[2] >> 5) & 1;
    s.imageResizeType = (p[2] >> 4) & 1;
    s.imageResizeAlgorithm = static_cast<int8_t>(p[5] % 7);
    s.doImageFlipHorizontal = (mode >> 2) & 1;
    s.doImageFlipVertical = (mode >> 3) & 1;
    s.doImageColorCorrection = (mode >> 4) & 1;
    // The remainder keeps the sign, so the range is -100 to 100; a byte of 156 is -100, and 128 is
    // -128, which becomes -27.
    s.imageBrightness = static_cast<int8_t>(p[6]) % 101;
    s.imageContrast = static_cast<int8_t>(p[7]) % 101;
    s.imageGamma = 0.01f + static_cast<float>(p[5]) / 26.0f;
    s.imageInvert = p[6] & 1;
    s.doImageGreyscale = (mode >> 5) & 1;
    s.doImageThreshold = (mode >> 6) & 1;
    s.imageThreshold = p[7];
    s.doFrame = (mode >> 7) & 1;
    s.solidLeft = p[3] % 20;
    s.solidTop = p[4] % 20;
    s.solidRight = p[5] % 20;
    s.solidBottom = p[6] % 20;
    s.solidLeftColor = QStringLiteral("FF0000");
    s.solidOpacity = 1 + p[7];
    // Watermarks: text when the font loaded, else the input itself as a picture.
    s.doWatermark = static_cast<int8_t>(p[1] % 3);
    s.text = QStringLiteral("%filename% %eol%%width%x%height%");
    s.textRotation = p[4];
    s.wmImageRotation = p[3];
    s.textAntialiasing = p[1] & 1;
    s.textPosition = static_cast<int8_t>(p[6] % 10);
    s.imagePosition = static_cast<int8_t>(p[7] % 10);
    s.textBoundary = s.imageBoundary = p[0] & 1;
    s.keepSubfolders = 0;
    // Half the inputs take our mipmap chain, with its options.
    if (p[1] & 0x80) {
        // With p[1] = 0xAC the filter is 3, mipmapAlpha is 0, alphaCoverage comes from p[3] and
        // normalMap is 0.
        s.mipmapFilter = static_cast<int8_t>((p[1] >> 2) & 3);
        s.mipmapAlpha = (p[1] >> 4) & 1;
        s.alphaCoverage = (p[1] >> 5) & 1 ? p[3] : 0;
        s.normalMap = (p[1] >> 6) & 1;
        s.mipmapLevels = p[6] >> 4;
        s.mipmapMinSize = p[7] >> 6;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Harness& h = TheHarness();
    // The length test must come first, or size - 8 would wrap around.
    if (size < 8 || !SmallEnough(data + 8, size - 8)) return 0;
    AppSettings s;
    Configure(s, data);
    // Must follow Configure, which resets the whole record.
    if (s.doWatermark == 1 && !h.fontLoaded) s.doWatermark = 0;
    s.image = h.input;
    {
        // The inner scope closes the file, flushing it to disk before the converter opens it.
        QFile f(h.input);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(reinterpret_cast<const char*>(data + 8), static_cast<qint64>(size - 8));
    }
    ConversionJob job;
    ResetConversionJob(job);
    job.consoleRun = 1;
    job.outputFolder = h.out;
    job.outputFormat = QStringLiteral("dds");
    job.autoBpp = 1;
    ConversionResult result;
    ConvertOneFile(s, TaskForFile(job, h.input), result);
    // Emptied after each run so that output does not pile up or affect the next one.
    for (const QString& name : QDir(h.out).entryList(QDir::Files)) QFile::remove(h.out + name);
    return 0;
}

#ifdef QUORVEL_FUZZ_REPLAY
#include "replay_main.h"
#endif
