#include "engine/dds_encoder.h"

#include "engine/dds_layout.h"
#include "engine/work_pool.h"

#include <IL/ilu.h>

#include <array>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

namespace quorvel {

namespace {

// DevIL's 8-bit to 5- and 6-bit rounding (a * n / 255, rounded).
constexpr int Mul8Bit(int a, int b)
{
    const int t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

struct Scale565 {
    std::array<uint8_t, 256> to5{}, to6{};
    constexpr Scale565()
    {
        for (int v = 0; v < 256; ++v) {
            to5[v] = static_cast<uint8_t>(Mul8Bit(v, 31));
            to6[v] = static_cast<uint8_t>(Mul8Bit(v, 63));
        }
    }
};
constexpr Scale565 kScale;

inline uint16_t To565(uint8_t r, uint8_t g, uint8_t b)
{
    return static_cast<uint16_t>((kScale.to5[r] << 11) + (kScale.to6[g] << 5) + kScale.to5[b]);
}

// DevIL widens 5:6:5 by shifting alone, without filling the low bits.
struct Rgb8 {
    int r, g, b;
};
inline Rgb8 Widen(uint16_t c)
{
    return {((c >> 11) & 0x1F) << 3, ((c >> 5) & 0x3F) << 2, (c & 0x1F) << 3};
}

inline int Distance(const Rgb8& a, const Rgb8& b)
{
    return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
}

inline void PutLe16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

using dds::PutLe32;

// Row `row` counted from the top, where DevIL's writer starts (it flips a
// lower-left image before encoding).
inline const uint8_t* RowFromTop(const DxtLevel& level, uint32_t row)
{
    const uint32_t stored = level.bottomUp ? level.height - 1 - row : row;
    return level.pixels + size_t{stored} * level.width * 4;
}

void EncodeBlock(const DxtLevel& level, uint32_t x0, uint32_t y0, uint8_t* out)
{
    const int red = level.bgra ? 2 : 0, blue = level.bgra ? 0 : 2;
    uint16_t colour[16];
    uint8_t alpha[16];
    // Past the right or bottom edge DevIL takes the block row's first pixel:
    // that of the same row, or of the last row once the image has ended.
    uint32_t row = y0;
    int i = 0;
    for (uint32_t y = 0; y < 4; ++y) {
        const uint8_t* line = RowFromTop(level, row);
        for (uint32_t x = 0; x < 4; ++x, ++i) {
            const bool inside = x0 + x < level.width && y0 + y < level.height;
            const uint8_t* p = line + size_t{inside ? x0 + x : x0} * 4;
            colour[i] = To565(p[red], p[1], p[blue]);
            alpha[i] = p[3];
        }
        if (y0 + y + 1 < level.height) ++row;
    }

    // One pixel below half opacity makes the block a 3-colour one with holes.
    bool holes = false;
    for (int k = 0; k < 16; ++k) holes |= alpha[k] < 128;

    // Endpoints: the brightest and the darkest colour by squared length, the
    // first one found on a tie.
    Rgb8 wide[16];
    int lowest = 0, highest = 0, lowNorm = 0, highNorm = 0;
    for (int k = 0; k < 16; ++k) {
        wide[k] = Widen(colour[k]);
        const int norm = wide[k].r * wide[k].r + wide[k].g * wide[k].g + wide[k].b * wide[k].b;
        if (k == 0) {
            lowNorm = highNorm = norm;
        } else if (norm < lowNorm) {
            lowest = k;
            lowNorm = norm;
        }
        if (norm > highNorm) {
            highest = k;
            highNorm = norm;
        }
    }
    uint16_t c0 = colour[highest], c1 = colour[lowest];
    // The order tells a decoder which mode the block is in: c0 <= c1 for three colours.
    if (holes ? c0 > c1 : c0 < c1) std::swap(c0, c1);

    Rgb8 palette[4];
    palette[0] = Widen(c0);
    palette[1] = Widen(c1);
    const int colours = holes ? 3 : 4;
    if (holes) {
        palette[2] = {(palette[0].r + palette[1].r) / 2, (palette[0].g + palette[1].g) / 2,
                      (palette[0].b + palette[1].b) / 2};
    } else {
        palette[2] = {(2 * palette[0].r + palette[1].r + 1) / 3, (2 * palette[0].g + palette[1].g + 1) / 3,
                      (2 * palette[0].b + palette[1].b + 1) / 3};
        palette[3] = {(palette[0].r + 2 * palette[1].r + 1) / 3, (palette[0].g + 2 * palette[1].g + 1) / 3,
                      (palette[0].b + 2 * palette[1].b + 1) / 3};
    }

    uint32_t indices = 0;
    for (int k = 0; k < 16; ++k) {
        uint32_t index = 3;  // transparent
        if (!holes || alpha[k] >= 128) {
            index = 0;
            int best = Distance(wide[k], palette[0]);
            for (int j = 1; j < colours; ++j) {
                const int d = Distance(wide[k], palette[j]);
                if (d < best) {
                    best = d;
                    index = static_cast<uint32_t>(j);
                }
            }
        }
        indices |= index << (2 * k);
    }
    PutLe16(out, c0);
    PutLe16(out + 2, c1);
    PutLe32(out + 4, indices);
}

DdsBytes EncodeLevels(const std::vector<DxtLevel>& levels, FileControl* control)
{
    DdsBytes result;
    if (levels.empty()) return result;
    std::vector<uint64_t> offsets;
    uint64_t total = DdsHeaderSize;
    for (const DxtLevel& level : levels) {
        offsets.push_back(total);
        total += Dxt1LevelSize(level.width, level.height);
    }
    if (total > SIZE_MAX) return result;
    // Not zeroed: the encoder writes every byte.
    result.data.reset(new (std::nothrow) uint8_t[total]);
    if (!result.data) return result;
    result.size = static_cast<size_t>(total);
    WriteDevilDdsHeader(result.data.get(), levels[0].width, levels[0].height, static_cast<uint32_t>(levels.size()));
    uint8_t* base = result.data.get();
    const bool whole = EncodeLevelsOnPool(
        levels,
        [&](size_t n, uint32_t firstRow, uint32_t endRow) {
            EncodeDxt1BlockRows(levels[n], firstRow, endRow, base + offsets[n]);
        },
        1, control);
    if (!whole) return {};
    return result;
}

// What our encoder speaks: DevIL's default DXT1, one plain image.
bool SpeaksDevilDefault(ILuint name)
{
    ilBindImage(name);
    return ilGetInteger(IL_DXTC_FORMAT) == IL_DXT1 && ilGetInteger(IL_NUM_IMAGES) == 0;
}

DdsBytes EncodeWithoutProbe(ILuint name, FileControl* control)
{
    std::vector<DxtLevel> levels;
    if (!SpeaksDevilDefault(name) || !ReadDevilLevels(name, levels)) {
        ilBindImage(name);
        return {};
    }
    return EncodeLevels(levels, control);
}

// A picture that meets every case of the encoder: partial blocks at the right
// and bottom edges, levels smaller than a block, opaque blocks, blocks with
// holes and alpha on both sides of the threshold, flat blocks and ties.
void FillProbe(std::vector<uint8_t>& bgra, unsigned width, unsigned height)
{
    uint32_t seed = 0x2545F491u;
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            uint8_t* p = &bgra[(size_t{y} * width + x) * 4];
            seed = seed * 1664525u + 1013904223u;
            const unsigned bx = x / 4, by = y / 4;
            if ((bx + by) % 3 == 0) {
                // A flat block: both endpoints alike.
                p[0] = 40;
                p[1] = 200;
                p[2] = 120;
            } else {
                p[0] = static_cast<uint8_t>(seed >> 24);
                p[1] = static_cast<uint8_t>(seed >> 16);
                p[2] = static_cast<uint8_t>(seed >> 8);
            }
            const uint8_t near[4] = {0, 127, 128, 255};
            p[3] = (bx + 2 * by) % 4 == 1 ? near[(seed >> 4) & 3] : 255;
        }
    }
}

bool ProbeDevil()
{
    constexpr unsigned width = 18, height = 11;
    std::vector<uint8_t> bgra(size_t{width} * height * 4);
    FillProbe(bgra, width, height);
    const ILuint bound = static_cast<ILuint>(ilGetInteger(IL_CUR_IMAGE));
    ILuint probe = 0;
    ilGenImages(1, &probe);
    ilBindImage(probe);
    bool same = false;
    if (ilTexImage(width, height, 1, 4, IL_BGRA, IL_UNSIGNED_BYTE, bgra.data()) && iluBuildMipmaps()) {
        const DdsBytes ours = EncodeWithoutProbe(probe, nullptr);
        if (ours.data) {
            // Room to spare, so that a longer file of DevIL's shows as a difference.
            std::vector<uint8_t> theirs(ours.size * 2 + 1024);
            ilBindImage(probe);
            const ILuint written = ilSaveL(IL_DDS, theirs.data(), static_cast<ILuint>(theirs.size()));
            same = written == ours.size && std::memcmp(theirs.data(), ours.data.get(), ours.size) == 0;
        }
    }
    ilDeleteImages(1, &probe);
    ilBindImage(bound);
    return same;
}

std::atomic<DdsWriter> chosenWriter{DdsWriter::Ours};
std::atomic<uint64_t> filesEncoded{0};

}  // namespace

DdsBytes EncodeDevilDxt1(const std::vector<DxtLevel>& levels, FileControl* control)
{
    return EncodeLevels(levels, control);
}

void WriteDevilDdsHeader(uint8_t* out, uint32_t width, uint32_t height, uint32_t levels)
{
    using namespace dds;
    constexpr uint32_t kFlags =
        kFlagCaps | kFlagHeight | kFlagWidth | kFlagPixelFormat | kFlagMipMapCount | kFlagLinearSize;
    std::memset(out, 0, DdsHeaderSize);
    std::memcpy(out, kMagic, 4);
    PutLe32(out + kSizeAt, kHeaderSize);
    PutLe32(out + kFlagsAt, kFlags);
    PutLe32(out + kHeightAt, height);
    PutLe32(out + kWidthAt, width);
    PutLe32(out + kPitchOrLinearSizeAt, static_cast<uint32_t>(Dxt1LevelSize(width, height)));
    PutLe32(out + kMipMapCountAt, levels);
    PutLe32(out + kPfSizeAt, kPixelFormatSize);
    PutLe32(out + kPfFlagsAt, kPfFourCc);
    std::memcpy(out + kPfFourCcAt, "DXT1", 4);
    PutLe32(out + kCapsAt, levels > 1 ? kCapsTexture | kCapsMipMap | kCapsComplex : kCapsTexture);
}

void EncodeDxt1BlockRows(const DxtLevel& level, uint32_t firstRow, uint32_t endRow, uint8_t* levelOut)
{
    const uint32_t perRow = (level.width + 3) / 4;
    for (uint32_t by = firstRow; by < endRow; ++by) {
        uint8_t* out = levelOut + size_t{by} * perRow * 8;
        for (uint32_t bx = 0; bx < perRow; ++bx, out += 8) EncodeBlock(level, bx * 4, by * 4, out);
    }
}

namespace {

// A piece of work for one thread: some block rows of one level.
struct Slice {
    uint32_t level;
    uint32_t firstRow, endRow;
};

}  // namespace

bool EncodeLevelsOnPool(const std::vector<DxtLevel>& levels, const BlockRowTask& task, uint64_t blockWeight,
                        FileControl* control)
{
    // Below this much work a file is encoded on the calling thread alone: waking
    // the helpers would cost more than it saves. Slices of about kSliceBlocks are
    // small enough to spread the top level, big enough that taking one costs nothing.
    constexpr uint64_t kParallelBlocks = 8192, kSliceBlocks = 2048;
    uint64_t blocks = 0;
    for (const DxtLevel& level : levels) blocks += uint64_t{(level.width + 3) / 4} * ((level.height + 3) / 4);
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
        const uint32_t step = static_cast<uint32_t>(std::max<uint64_t>(1, sliceBlocks / perRow));
        for (uint32_t r = 0; r < rows; r += step) slices.push_back({n, r, std::min(rows, r + step)});
    }
    // Between block rows a stop is honoured and the progress told.
    std::atomic<uint64_t> done{0};
    WorkPool::Shared().Run(slices.size(), [&](size_t i) {
        if (FileCancelled(control)) return;
        task(slices[i].level, slices[i].firstRow, slices[i].endRow);
        ReportEncoding(control, done.fetch_add(1, std::memory_order_relaxed) + 1, slices.size());
    });
    return !FileCancelled(control);
}

bool ReadDevilLevels(ILuint name, std::vector<DxtLevel>& levels)
{
    ilBindImage(name);
    const ILint mipmaps = ilGetInteger(IL_NUM_MIPMAPS);
    if (mipmaps < 0) return false;
    bool ok = true;
    for (ILint n = 0; ok && n <= mipmaps; ++n) {
        // Levels are counted from the bound image, as DevIL's writer does.
        ilBindImage(name);
        if (n > 0 && !ilActiveMipmap(static_cast<ILuint>(n))) {
            ok = false;
            break;
        }
        const ILint width = ilGetInteger(IL_IMAGE_WIDTH), height = ilGetInteger(IL_IMAGE_HEIGHT);
        const ILint format = ilGetInteger(IL_IMAGE_FORMAT), origin = ilGetInteger(IL_IMAGE_ORIGIN);
        const uint8_t* pixels = ilGetData();
        ok = width > 0 && height > 0 && ilGetInteger(IL_IMAGE_DEPTH) == 1 &&
             ilGetInteger(IL_IMAGE_TYPE) == IL_UNSIGNED_BYTE && ilGetInteger(IL_IMAGE_BYTES_PER_PIXEL) == 4 &&
             (format == IL_BGRA || format == IL_RGBA) &&
             (origin == IL_ORIGIN_LOWER_LEFT || origin == IL_ORIGIN_UPPER_LEFT) && pixels &&
             uint64_t(ilGetInteger(IL_IMAGE_SIZE_OF_DATA)) == uint64_t(width) * uint64_t(height) * 4;
        if (ok)
            levels.push_back({pixels, static_cast<uint32_t>(width), static_cast<uint32_t>(height), format == IL_BGRA,
                              origin == IL_ORIGIN_LOWER_LEFT});
    }
    ilBindImage(name);
    return ok;
}

bool EncoderMatchesDevil()
{
    static const bool matches = ProbeDevil();
    return matches;
}

void UseDdsWriter(DdsWriter writer)
{
    chosenWriter.store(writer);
}

DdsBytes EncodeDdsLikeDevil(ILuint name, FileControl* control)
{
    if (chosenWriter.load() == DdsWriter::Devil || !EncoderMatchesDevil()) {
        ilBindImage(name);
        return {};
    }
    DdsBytes dds = EncodeWithoutProbe(name, control);
    if (dds.data) ++filesEncoded;
    return dds;
}

uint64_t FilesEncodedByUs()
{
    return filesEncoded.load();
}

}  // namespace quorvel
