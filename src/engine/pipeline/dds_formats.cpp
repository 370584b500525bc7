/*
 * Picks the pixel format of a DDS file from the settings and the picture, lays out the header and
 * all levels in one buffer and has the block encoders fill it, on several threads when the work is
 * large enough. PrepareOurDds comes first: it gets the mipmap chain, plans from its top level and
 * refuses a format whose encoder fails a small round trip. EncodeDds then takes that plan, fixes
 * where each level starts and hands the levels to EncodeLevelsOnPool, which cuts them into runs of
 * block rows. A plan with a null format reaches EncodeDds as DevIL's DXT1. The self-check results
 * are kept for the life of the process.
 */
#include "engine/pipeline/dds_formats.h"

#include "engine/pipeline/dds_layout.h"
#include "engine/pipeline/mipmap_settings.h"
#include "engine/host/work_pool.h"
#include "settings/keywords.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

namespace quorvel {

namespace {

using F = DdsFormatChoice;
using B = BlockFormat;
constexpr uint32_t kLegacyReaders = PillowLegacy | NvddsinfoLegacy;

// A null FourCC means the legacy header cannot name the format, and 0 block bytes means plain
// pixels rather than blocks; the code below branches on both. BC4 and BC5 have no sRGB variant in
// DXGI, so both of their DXGI numbers are alike. EncoderSelfCheck uses a row's place in this table
// as its index.
const DdsFormatInfo kFormats[] = {
    {F::Bc1, B::Bc1, "DXT1", 71, 72, 8, 4, kLegacyReaders | MagickLegacy, EncodeBc1Rows, "BC1"},
    {F::Bc1a, B::Bc1a, "DXT1", 71, 72, 8, 4, kLegacyReaders | MagickLegacy, EncodeBc1aRows, "BC1A"},
    {F::Bc2, B::Bc2, "DXT3", 74, 75, 16, 8, kLegacyReaders | MagickLegacy, EncodeBc2Rows, "BC2"},
    {F::Bc3, B::Bc3, "DXT5", 77, 78, 16, 8, kLegacyReaders | MagickLegacy, EncodeBc3Rows, "BC3"},
    {F::Bc4, B::Bc4, "ATI1", 80, 80, 8, 4, kLegacyReaders, EncodeBc4Rows, "BC4"},
    {F::Bc5, B::Bc5, "ATI2", 83, 83, 16, 8, kLegacyReaders | PillowDx10, EncodeBc5Rows, "BC5"},
    {F::Bc7, B::Bc7, nullptr, 98, 99, 16, 8, PillowDx10, EncodeBc7Rows, "BC7"},
    {F::Rgba8, B::Rgba8, nullptr, 28, 29, 0, 32, kLegacyReaders | MagickLegacy | PillowDx10, EncodeRgba8Rows, "RGBA8"},
};

// DevIL's default: BC1 in DevIL's own rounding, written in the legacy header.
const DdsFormatInfo kDevilDxt1 = {
    F::Devil, B::Bc1, "DXT1", 71, 72, 8, 4, kLegacyReaders | MagickLegacy, EncodeDevilDxt1Rows, "DevIL DXT1"};

// The relative cost of a block, so that small files of slow formats still use every core.
uint64_t BlockWeight(const DdsPlan& plan)
{
    // The weight scales both limits in EncodeLevelsOnPool. BC7 at 64 goes to the pool from 8192 /
    // 64 = 128 blocks on, in slices of about 2048 / 64 = 32 blocks; DevIL's DXT1 at 1 needs 8192
    // blocks.
    if (plan.format->choice == F::Devil) return 1;
    if (plan.format->choice == F::Bc7) return 64;
    if (plan.format->blockBytes == 0) return 1;
    const EncodeEffort effort = plan.encode.effort;
    return effort == EncodeEffort::Best ? 32 : effort == EncodeEffort::Normal ? 8 : 2;
}

}  // namespace

std::span<const DdsFormatInfo> DdsFormats()
{
    return kFormats;
}

// Null for a choice without a row, which includes Auto and Devil. Callers have to tell these apart
// from an unknown number themselves. The pointer is into the static table, so it stays valid and
// can be passed to EncoderSelfCheck.
const DdsFormatInfo* FindDdsFormat(DdsFormatChoice choice)
{
    for (const DdsFormatInfo& f : kFormats)
        if (f.choice == choice) return &f;
    return nullptr;
}

const DdsFormatInfo& DevilDxt1Format()
{
    return kDevilDxt1;
}

DdsPlan DevilDxt1Plan()
{
    DdsPlan plan;
    plan.format = &kDevilDxt1;
    return plan;
}

EncodeOptions EncodeOptionsOf(const AppSettings& s)
{
    EncodeOptions o;
    // A setting outside 0 to 2 lands on the nearer end instead of becoming an enum value nobody
    // handles.
    const auto quality = static_cast<DdsQualityChoice>(std::clamp<int>(s.ddsQuality, 0, 2));
    o.effort = quality == DdsQualityChoice::Fast   ? EncodeEffort::Fast
               : quality == DdsQualityChoice::Best ? EncodeEffort::Best
                                                   : EncodeEffort::Normal;
    o.colourSpace = s.ddsColorSpace == static_cast<int8_t>(DdsColorSpaceChoice::Linear) ? ColourSpace::Linear
                                                                                       : ColourSpace::Srgb;
    return o;
}

namespace {

// Alpha of the top level: some between 0 and 255, some 0.
void ScanAlpha(const LevelView& top, bool& partial, bool& holes)
{
    // Stops at the first partly transparent pixel. The holes flag may then be incomplete, which
    // does no harm because PlanDds looks at it only when nothing is partial.
    for (uint32_t y = 0; y < top.height && !partial; ++y) {
        const uint8_t* row = top.StoredRow(y);
        for (uint32_t x = 0; x < top.width && !partial; ++x) {
            // Alpha is the fourth byte in both BGRA and RGBA, so the channel order of the level
            // does not matter here.
            const uint8_t a = row[4 * x + 3];
            holes |= a == 0;
            partial |= a != 0 && a != 255;
        }
    }
}

}  // namespace

// The plan for one file, made from the settings and the top level's alpha. Its format stays null
// for the Devil choice and for an unknown number; PrepareOurDds separates the two.
DdsPlan PlanDds(const AppSettings& s, const LevelView& top)
{
    DdsPlan plan;
    plan.encode = EncodeOptionsOf(s);
    auto choice = static_cast<DdsFormatChoice>(s.ddsFormat);
    if (choice == F::Auto) {
        bool partial = false, holes = false;
        ScanAlpha(top, partial, holes);
        // With alpha of 0 and 255 only, the one bit of BC1A is enough. A single pixel of alpha 128
        // asks for BC3, or BC7 at the best quality; a fully opaque picture takes BC1.
        choice = partial ? (plan.encode.effort == EncodeEffort::Best ? F::Bc7 : F::Bc3) : holes ? F::Bc1a : F::Bc1;
    }
    plan.format = FindDdsFormat(choice);
    // A format without a FourCC (BC7) is written in DX10 whatever the header setting;
    // RGBA8 has the masks of the legacy header instead.
    plan.dx10 = plan.format && (s.ddsHeader == static_cast<int8_t>(DdsHeaderChoice::Dx10) ||
                                (!plan.format->fourCc && plan.format->blockBytes != 0));
    // The DXGI numbers of RGBA8 mean red first in memory, while the legacy masks describe blue
    // first. The encoder's byte order must therefore follow the header that is written.
    plan.encode.rgbaOrder = plan.dx10;
    return plan;
}

uint64_t DdsLevelBytes(const DdsFormatInfo& format, uint64_t width, uint64_t height)
{
    if (format.blockBytes == 0) return width * height * 4;
    // Partial blocks count whole: 18 x 11 pixels at 8 bytes a block are 5 x 3 blocks, 120 bytes. A
    // 1 x 1 level still takes one block.
    return std::max<uint64_t>(1, (width + 3) / 4) * std::max<uint64_t>(1, (height + 3) / 4) * format.blockBytes;
}

size_t DdsHeaderBytes(const DdsPlan& plan)
{
    return dds::kFileHeaderSize + (plan.dx10 ? dds::kDx10HeaderSize : 0);
}

// Needs a plan with a format and room for DdsHeaderBytes(plan) at `out`. The sizes are those of
// the top level, and `levels` counts that level too.
void WriteDdsHeader(uint8_t* out, const DdsPlan& plan, uint32_t width, uint32_t height, uint32_t levels)
{
    using namespace dds;
    const DdsFormatInfo& f = *plan.format;
    const bool blocks = f.blockBytes != 0;
    // Fields not set below, the reserved ones among them, have to read as 0, and the buffer from
    // EncodeDds is not zeroed.
    std::memset(out, 0, DdsHeaderBytes(plan));
    std::memcpy(out, kMagic, 4);
    PutLe32(out + kSizeAt, kHeaderSize);
    PutLe32(out + kFlagsAt, kFlagCaps | kFlagHeight | kFlagWidth | kFlagPixelFormat | kFlagMipMapCount |
                                (blocks ? kFlagLinearSize : kFlagPitch));
    PutLe32(out + kHeightAt, height);
    PutLe32(out + kWidthAt, width);
    // Block formats give the bytes of the whole top level, plain pixels the bytes of one row: 256
    // x 256 is 64 x 64 x 8 = 32768 for BC1 and 256 x 4 = 1024 for RGBA8.
    PutLe32(out + kPitchOrLinearSizeAt,
            static_cast<uint32_t>(blocks ? DdsLevelBytes(f, width, height) : uint64_t{width} * 4));
    PutLe32(out + kMipMapCountAt, levels);
    PutLe32(out + kPfSizeAt, kPixelFormatSize);
    if (plan.dx10) {
        PutLe32(out + kPfFlagsAt, kPfFourCc);
        std::memcpy(out + kPfFourCcAt, "DX10", 4);
        PutLe32(out + kDxgiFormatAt, plan.encode.colourSpace == ColourSpace::Srgb ? f.dxgiSrgb : f.dxgi);
        PutLe32(out + kResourceDimensionAt, kResourceTexture2D);
        PutLe32(out + kArraySizeAt, 1);
    } else if (blocks) {
        PutLe32(out + kPfFlagsAt, kPfFourCc);
        // The FourCC is not null here: PlanDds turns on the DX10 header for a block format without
        // one, and DevIL's plan has DXT1.
        std::memcpy(out + kPfFourCcAt, f.fourCc, 4);
    } else {
        // B, G, R, A in memory: the masks every reader knows.
        PutLe32(out + kPfFlagsAt, kPfRgb | kPfAlphaPixels);
        PutLe32(out + kPfRgbBitCountAt, 32);
        PutLe32(out + kPfRedMaskAt, 0x00FF0000u);
        PutLe32(out + kPfGreenMaskAt, 0x0000FF00u);
        PutLe32(out + kPfBlueMaskAt, 0x000000FFu);
        PutLe32(out + kPfAlphaMaskAt, 0xFF000000u);
    }
    PutLe32(out + kCapsAt, levels > 1 ? kCapsTexture | kCapsMipMap | kCapsComplex : kCapsTexture);
}

// Returns an empty result when there are no levels, memory runs out or the file is stopped. The
// levels must be in file order, top first, and their pixels must stay alive until this returns.
DdsBytes EncodeDds(const DdsPlan& asked, const std::vector<LevelView>& levels, FileControl* control)
{
    DdsBytes result;
    if (levels.empty()) return result;
    const DdsPlan plan = asked.format ? asked : DevilDxt1Plan();
    const DdsFormatInfo& f = *plan.format;
    std::vector<uint64_t> offsets;
    uint64_t total = DdsHeaderBytes(plan);
    for (const LevelView& level : levels) {
        // Levels follow each other without padding. An 8 x 8 BC1 chain has levels of 32, 8, 8 and
        // 8 bytes, so they start 0, 32, 40 and 48 bytes after the header.
        offsets.push_back(total);
        total += DdsLevelBytes(f, level.width, level.height);
    }
    if (total > SIZE_MAX) return result;
    // Not zeroed: the encoders write every byte.
    result.data.reset(new (std::nothrow) uint8_t[total]);
    if (!result.data) return result;
    result.size = static_cast<size_t>(total);
    WriteDdsHeader(result.data.get(), plan, levels[0].width, levels[0].height, static_cast<uint32_t>(levels.size()));
    uint8_t* base = result.data.get();
    // Each call gets the start of its level, not of its slice; the encoder finds its place from
    // the first block row. Slices write separate rows, so no lock is needed.
    const bool whole = EncodeLevelsOnPool(
        levels,
        [&](size_t n, uint32_t first, uint32_t end) { f.encode(levels[n], first, end, plan.encode, base + offsets[n]); },
        BlockWeight(plan), control);
    // After a stop some blocks were never written, so the buffer is dropped rather than returned.
    if (!whole) return {};
    return result;
}

namespace {

// A piece of work for one thread: some block rows of one level.
struct Slice {
    uint32_t level;
    uint32_t firstRow, endRow;
};

}  // namespace

// Unless stopped, hands each block row of each level to `task` exactly once, as a half-open range
// from first to end. On the pool the calls may overlap and come in any order, so the task must not
// rely on an earlier row being done. False means the file was stopped.
bool EncodeLevelsOnPool(const std::vector<LevelView>& levels, const BlockRowTask& task, uint64_t blockWeight,
                        FileControl* control)
{
    // Below this much work a file is encoded on the calling thread alone: waking
    // the helpers would cost more than it saves. Slices of about kSliceBlocks are
    // small enough to spread the top level, big enough that taking one costs nothing.
    constexpr uint64_t kParallelBlocks = 8192, kSliceBlocks = 2048;
    uint64_t blocks = 0;
    for (const LevelView& level : levels) blocks += uint64_t{(level.width + 3) / 4} * ((level.height + 3) / 4);
    // A 256 x 256 chain has 5463 blocks: at weight 1 it stays on this thread, while for BC7 it
    // counts as 349632 and goes to the pool. On this thread a stop is noticed between levels, and
    // no progress is reported.
    if (blocks * blockWeight < kParallelBlocks) {
        for (size_t n = 0; n < levels.size(); ++n) {
            if (FileCancelled(control)) return false;
            task(n, 0, (levels[n].height + 3) / 4);
        }
        return !FileCancelled(control);
    }
    std::vector<Slice> slices;
    const uint64_t sliceBlocks = std::max<uint64_t>(1, kSliceBlocks / blockWeight);
    for (uint32_t n = 0; n < levels.size(); ++n) {
        const uint32_t rows = (levels[n].height + 3) / 4;
        const uint64_t perRow = (levels[n].width + 3) / 4;
        // At least one row per slice, however wide the level. With 256 blocks a row, weight 2
        // gives 1024 blocks a slice and so 4 rows; weight 8 gives 256 blocks and 1 row. Levels
        // must not have zero width, since perRow is the divisor.
        const uint32_t step = static_cast<uint32_t>(std::max<uint64_t>(1, sliceBlocks / perRow));
        for (uint32_t r = 0; r < rows; r += step) slices.push_back({n, r, std::min(rows, r + step)});
    }
    // Between block rows a stop is honoured and the progress told.
    std::atomic<uint64_t> done{0};
    WorkPool::Shared().Run(slices.size(), [&](size_t i) {
        // Slices still waiting after a stop return at once, so the run drains quickly.
        if (FileCancelled(control)) return;
        task(slices[i].level, slices[i].firstRow, slices[i].endRow);
        // The counter serves progress alone and guards no data, so relaxed order is enough. The
        // added 1 makes the last slice report the full count.
        ReportEncoding(control, done.fetch_add(1, std::memory_order_relaxed) + 1, slices.size());
    });
    return !FileCancelled(control);
}

namespace {

// A picture of smooth ramps with soft, hard and no alpha, red and green
// apart: any correct encoder gives it back closely; swapped channels, wrong
// endpoints or a broken block layout do not.
bool SelfCheck(const DdsFormatInfo& f)
{
    // Encodes an 8 x 8 picture, decodes it again and compares the mean squared error per channel
    // with a limit.
    if (!BlockEncoderReady(f.block)) return false;
    constexpr uint32_t kSize = 8;
    std::array<uint8_t, kSize * kSize * 4> bgra{};
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            // Each block's colours lie on one line, as a 4-colour fit can keep them.
            const uint32_t t = (y % 4) * 4 + x % 4;
            // t runs from 0 to 15 within a block. Red stays within 100 to 170, green within 105 to
            // 200, blue within 50 to 65 and alpha at 165 or more on the ramp, so no cast wraps.
            uint8_t* p = &bgra[(y * kSize + x) * 4];
            p[2] = static_cast<uint8_t>(100 + 2 * t + 40 * (x / 4));  // red
            p[1] = static_cast<uint8_t>(200 - 3 * t - 50 * (y / 4));  // green
            p[0] = static_cast<uint8_t>(50 + t);
            const bool hard = f.choice == F::Bc1a;
            // BC1 keeps no alpha and gets an opaque picture. BC1A gets holes in the left blocks
            // and opaque right blocks, so that no block mixes the two; the others get a ramp.
            p[3] = f.choice == F::Bc1 ? 255 : hard ? (x < 4 ? 0 : 255) : static_cast<uint8_t>(255 - 4 * t - 30 * (y / 4));
        }
    const LevelView level{bgra.data(), kSize, kSize, true, false};
    const uint64_t bytes = DdsLevelBytes(f, kSize, kSize);
    std::vector<uint8_t> out(bytes);
    // Two block rows cover the 8 pixel rows. With rgbaOrder off, RGBA8 comes out as B, G, R, A,
    // which the comparison below relies on.
    f.encode(level, 0, 2, EncodeOptions{.effort = EncodeEffort::Fast, .rgbaOrder = false}, out.data());
    double error[4] = {};
    for (uint32_t by = 0; by < 2; ++by)
        for (uint32_t bx = 0; bx < 2; ++bx) {
            uint8_t decoded[64], source[64];
            GatherBlock(level, bx * 4, by * 4, source);
            if (f.blockBytes == 0) {
                // BGRA rows as written: back to R, G, B, A.
                for (int i = 0; i < 16; ++i) {
                    const uint8_t* p = &out[((by * 4 + i / 4) * kSize + bx * 4 + i % 4) * 4];
                    const uint8_t px[4] = {p[2], p[1], p[0], p[3]};
                    std::memcpy(decoded + 4 * i, px, 4);
                }
            } else {
                // Blocks are stored row by row, two to a row here, so block (1, 1) is number 3.
                DecodeFormatBlock(f.block, &out[(by * 2 + bx) * f.blockBytes], decoded);
            }
            for (int i = 0; i < 64; ++i) {
                const double d = double(decoded[i]) - double(source[i]);
                // Both sides are in R, G, B, A order, so i % 4 is the channel.
                error[i % 4] += d * d;
            }
        }
    // Which channels the format keeps; a hole of BC1A is black by its definition.
    bool kept[4] = {true, true, true, f.choice != F::Bc1};
    // BC4 stores red alone and BC5 red and green; what the decoder gives for the other channels is
    // not judged.
    if (f.choice == F::Bc4) kept[1] = kept[2] = kept[3] = false;
    if (f.choice == F::Bc5) kept[2] = kept[3] = false;
    for (int c = 0; c < 4; ++c) {
        if (!kept[c]) continue;
        if (f.choice == F::Bc1a && c < 3) continue;  // colour under holes is gone
        const double mse = error[c] / (kSize * kSize);
        if (mse > 200.0) return false;  // 25 dB: far below any working encoder, far above a broken one
    }
    if (f.choice == F::Bc1a) {
        // Colour of the opaque half only.
        double mse = 0;
        for (uint32_t y = 0; y < kSize; ++y) {
            uint8_t decoded[64], source[64];
            const uint32_t by = y / 4;
            GatherBlock(level, 4, by * 4, source);
            // Block by * 2 + 1 is the right one of its row, where BC1A has no holes. The sum
            // covers 8 rows of 4 pixels with 3 channels, hence the divisor of 96.
            DecodeFormatBlock(f.block, &out[(by * 2 + 1) * f.blockBytes], decoded);
            for (int x = 0; x < 4; ++x)
                for (int c = 0; c < 3; ++c) {
                    const double d = double(decoded[((y % 4) * 4 + x) * 4 + c]) - source[((y % 4) * 4 + x) * 4 + c];
                    mse += d * d;
                }
        }
        if (mse / (kSize * 4 * 3) > 200.0) return false;
    }
    return true;
}

}  // namespace

// `format` must be the table's own entry, as FindDdsFormat returns it, not a copy: its address
// gives the index.
bool EncoderSelfCheck(const DdsFormatInfo& format)
{
    static std::once_flag once[std::size(kFormats)];
    static bool passed[std::size(kFormats)];
    const size_t i = static_cast<size_t>(&format - kFormats);
    if (i >= std::size(kFormats)) return false;
    // Threads that ask at the same time wait for the one check. A failure is kept as well, so a
    // format that failed stays refused until the process ends.
    std::call_once(once[i], [&] { passed[i] = SelfCheck(format); });
    return passed[i];
}

QString DescribeDds(const DdsPlan& plan)
{
    if (!plan.format) return QStringLiteral("devil (DXT1 as DevIL's writer makes it)");
    const DdsFormatInfo& f = *plan.format;
    QString text = KeywordName(DdsFormat, static_cast<int>(f.choice));
    if (plan.dx10)
        text += QStringLiteral(", dx10 header, DXGI format %1")
                    .arg(plan.encode.colourSpace == ColourSpace::Srgb ? f.dxgiSrgb : f.dxgi);
    else
        text += f.fourCc ? QStringLiteral(", legacy header, FourCC %1").arg(QLatin1String(f.fourCc))
                         : QStringLiteral(", legacy header, 32-bit BGRA masks");
    return text + QStringLiteral(", %1 bpp").arg(f.bitsPerPixel);
}

// A plan without a format is reported as DevIL's, matching what EncodeDds makes of it.
QString DdsFormatKeyword(const DdsPlan& plan)
{
    return KeywordName(DdsFormat, static_cast<int>(plan.format ? plan.format->choice : F::Devil));
}

// Returns an empty string when `plan` and `chain` are ready for EncodeDds, otherwise why the file
// fails.
QString PrepareOurDds(const AppSettings& s, const std::vector<LevelView>& levels, DdsPlan& plan, MipmapChain& chain,
                      QString& mipmaps, FileControl* control)
{
    const QString why = BuildFileChain(s, levels, chain, mipmaps, control);
    if (!why.isEmpty()) return why;
    // The chain has to come first, because the automatic choice reads the alpha of the level that
    // will really be written, not of the source picture.
    plan = PlanDds(s, chain.levels[0]);
    // The null format is meant here and must pass before the next test, which would call it
    // unknown. DevIL's DXT1 has no row in kFormats, so it has no self-check here either.
    if (s.ddsFormat == static_cast<int8_t>(DdsFormatChoice::Devil)) return {};
    if (!plan.format) return QStringLiteral("unknown DDS format");
    if (!EncoderSelfCheck(*plan.format))
        return QStringLiteral("the %1 encoder failed its self-check").arg(QLatin1String(plan.format->name));
    return {};
}

}  // namespace quorvel
