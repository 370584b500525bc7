// BC1 to BC5 through libsquish, one block at a time so the caller spreads the
// block rows over the work pool.

#include "engine/encoders/bc7.h"
#include "engine/encoders/block_encoders.h"
#include "platform/modules.h"

#include <dlfcn.h>
#include <squish.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quorvel {

namespace {

enum class Prepare { None, Opaque };

// libsquish, and the OpenMP run-time it brings, are loaded by the first file
// of a format that uses them: the default road (DXT1 as DevIL's writer makes
// it) and BC7 never map them.
struct SquishFunctions {
    decltype(&squish::CompressMasked) compressMasked = nullptr;
    decltype(&squish::Decompress) decompress = nullptr;
};

const SquishFunctions& Squish()
{
    static const SquishFunctions loaded = [] {
        SquishFunctions f;
        if (void* library = OpenSystemLibrary("libsquish.so.0", ModuleLookup::OwnFirst)) {
            // Their C++ names as the Itanium ABI spells them (a test holds them to squish.h).
            f.compressMasked = reinterpret_cast<decltype(f.compressMasked)>(
                ::dlsym(library, "_ZN6squish14CompressMaskedEPKhiPviPf"));
            f.decompress = reinterpret_cast<decltype(f.decompress)>(::dlsym(library, "_ZN6squish10DecompressEPhPKvi"));
        }
        if (!f.compressMasked || !f.decompress) f = {};
        return f;
    }();
    return loaded;
}

void SquishCompress(const uint8_t rgba[64], int mask, void* block, int flags)
{
    Squish().compressMasked(rgba, mask, block, flags, nullptr);
}

void SquishDecompress(uint8_t rgba[64], const void* block, int flags)
{
    Squish().decompress(rgba, block, flags);
}

// Squared colour error of a block as a reader decodes it, over the pixels
// inside the level that are not holes.
int ColourError(const uint8_t rgba[64], int mask, const uint8_t* block, int flags)
{
    uint8_t decoded[64];
    SquishDecompress(decoded, block, flags);
    int error = 0;
    for (int i = 0; i < 16; ++i) {
        if (!(mask & (1 << i)) || decoded[4 * i + 3] == 0) continue;
        for (int c = 0; c < 3; ++c) {
            const int d = int(decoded[4 * i + c]) - int(rgba[4 * i + c]);
            error += d * d;
        }
    }
    return error;
}

// 5:6:5 widened to 8 bits as readers do (the high bits repeated below).
void Widen565(uint16_t c, int rgb[3])
{
    const int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    rgb[0] = (r << 3) | (r >> 2);
    rgb[1] = (g << 2) | (g >> 4);
    rgb[2] = (b << 3) | (b >> 2);
}

// The palette a reader makes of a 4-colour block's endpoints.
void Palette4(uint16_t c0, uint16_t c1, int palette[4][3])
{
    Widen565(c0, palette[0]);
    Widen565(c1, palette[1]);
    for (int k = 0; k < 3; ++k) {
        palette[2][k] = (2 * palette[0][k] + palette[1][k]) / 3;
        palette[3][k] = (palette[0][k] + 2 * palette[1][k]) / 3;
    }
}

// One least-squares pass on a 4-colour block: the endpoints that best fit the
// pixels under the indices the block has, then the indices again. `colour` is
// the block's 8-byte colour part; it is changed only when that lowers the error.
template <int Flags, int BlockBytes>
void RefineEndpoints(const uint8_t rgba[64], int mask, uint8_t* block)
{
    uint8_t* colour = block + BlockBytes - 8;
    const uint16_t c0 = uint16_t(colour[0] | (colour[1] << 8)), c1 = uint16_t(colour[2] | (colour[3] << 8));
    if (c0 <= c1) return;  // 3-colour blocks keep their holes as they are
    const uint32_t bits = uint32_t(colour[4]) | (uint32_t(colour[5]) << 8) | (uint32_t(colour[6]) << 16) |
                          (uint32_t(colour[7]) << 24);
    constexpr double kWeight[4] = {1.0, 0.0, 2.0 / 3.0, 1.0 / 3.0};  // share of endpoint 0 per index
    double a = 0, b = 0, c = 0, x0[3] = {}, x1[3] = {};
    for (int i = 0; i < 16; ++i) {
        if (!(mask & (1 << i))) continue;
        const double w = kWeight[(bits >> (2 * i)) & 3];
        a += w * w;
        b += w * (1 - w);
        c += (1 - w) * (1 - w);
        for (int k = 0; k < 3; ++k) {
            x0[k] += w * rgba[4 * i + k];
            x1[k] += (1 - w) * rgba[4 * i + k];
        }
    }
    const double det = a * c - b * b;
    if (det < 1e-6) return;
    int q0[3], q1[3];
    const int levels[3] = {31, 63, 31};
    for (int k = 0; k < 3; ++k) {
        const double e0 = std::clamp((c * x0[k] - b * x1[k]) / det, 0.0, 255.0);
        const double e1 = std::clamp((a * x1[k] - b * x0[k]) / det, 0.0, 255.0);
        q0[k] = int(e0 * levels[k] / 255.0 + 0.5);
        q1[k] = int(e1 * levels[k] / 255.0 + 0.5);
    }
    uint16_t n0 = uint16_t((q0[0] << 11) | (q0[1] << 5) | q0[2]), n1 = uint16_t((q1[0] << 11) | (q1[1] << 5) | q1[2]);
    if (n0 == n1) return;
    if (n0 < n1) std::swap(n0, n1);
    int palette[4][3];
    Palette4(n0, n1, palette);
    uint32_t indices = 0;
    for (int i = 0; i < 16; ++i) {
        int best = 0, bestError = 1 << 30;
        for (int j = 0; j < 4; ++j) {
            int e = 0;
            for (int k = 0; k < 3; ++k) e += (palette[j][k] - rgba[4 * i + k]) * (palette[j][k] - rgba[4 * i + k]);
            if (e < bestError) {
                bestError = e;
                best = j;
            }
        }
        indices |= uint32_t(best) << (2 * i);
    }
    uint8_t candidate[BlockBytes];
    std::memcpy(candidate, block, BlockBytes);
    uint8_t* out = candidate + BlockBytes - 8;
    out[0] = uint8_t(n0);
    out[1] = uint8_t(n0 >> 8);
    out[2] = uint8_t(n1);
    out[3] = uint8_t(n1 >> 8);
    for (int k = 0; k < 4; ++k) out[4 + k] = uint8_t(indices >> (8 * k));
    if (ColourError(rgba, mask, candidate, Flags) < ColourError(rgba, mask, block, Flags))
        std::memcpy(block, candidate, BlockBytes);
}

// A block's colour channels apart, for loops over its 16 pixels the compiler
// makes vector code of; pixels outside the level weigh 0.
struct ChannelPlanes {
    int c[3][16];
    int weight[16];
    ChannelPlanes(const uint8_t rgba[64], int mask)
    {
        for (int i = 0; i < 16; ++i) {
            for (int k = 0; k < 3; ++k) c[k][i] = rgba[4 * i + k];
            weight[i] = (mask >> i) & 1;
        }
    }

    // Squared error of the 4-colour block c0, c1 with each pixel's nearest colour.
    int Error(uint16_t c0, uint16_t c1) const
    {
        int palette[4][3];
        Palette4(c0, c1, palette);
        int best[16];
        for (int i = 0; i < 16; ++i) best[i] = 1 << 30;
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 16; ++i) {
                const int d0 = palette[j][0] - c[0][i], d1 = palette[j][1] - c[1][i], d2 = palette[j][2] - c[2][i];
                best[i] = std::min(best[i], d0 * d0 + d1 * d1 + d2 * d2);
            }
        int total = 0;
        for (int i = 0; i < 16; ++i) total += best[i] * weight[i];
        return total;
    }
};

// Rounding each endpoint channel to its nearest 5:6:5 step is seldom the best
// pair: moves one channel of one endpoint a step up or down while that lowers
// the block's error, for at most `passes` rounds over the six channels. Only
// 4-colour blocks; the endpoints stay in their order.
template <int Flags, int BlockBytes>
void NudgeEndpoints(const uint8_t rgba[64], int mask, uint8_t* block, int passes)
{
    uint8_t* colour = block + BlockBytes - 8;
    uint16_t c0 = uint16_t(colour[0] | (colour[1] << 8)), c1 = uint16_t(colour[2] | (colour[3] << 8));
    if (c0 <= c1) return;
    const ChannelPlanes planes(rgba, mask);
    const int start = planes.Error(c0, c1);
    int error = start;
    constexpr int kShift[3] = {11, 5, 0}, kTop[3] = {31, 63, 31};
    for (int pass = 0; pass < passes; ++pass) {
        bool improved = false;
        for (int e = 0; e < 2; ++e)
            for (int k = 0; k < 3; ++k)
                for (int delta : {-1, 1}) {
                    const uint16_t c = e ? c1 : c0;
                    const int v = ((c >> kShift[k]) & kTop[k]) + delta;
                    if (v < 0 || v > kTop[k]) continue;
                    const auto moved = uint16_t((c & ~(kTop[k] << kShift[k])) | (v << kShift[k]));
                    const uint16_t n0 = e ? c0 : moved, n1 = e ? moved : c1;
                    if (n0 <= n1) continue;
                    const int trial = planes.Error(n0, n1);
                    if (trial < error) {
                        error = trial;
                        c0 = n0;
                        c1 = n1;
                        improved = true;
                    }
                }
        if (!improved) break;
    }
    if (error >= start) return;
    int palette[4][3];
    Palette4(c0, c1, palette);
    uint32_t indices = 0;
    for (int i = 0; i < 16; ++i) {
        int best = 0, bestError = 1 << 30;
        for (int j = 0; j < 4; ++j) {
            int d = 0;
            for (int k = 0; k < 3; ++k) d += (palette[j][k] - rgba[4 * i + k]) * (palette[j][k] - rgba[4 * i + k]);
            if (d < bestError) {
                bestError = d;
                best = j;
            }
        }
        indices |= uint32_t(best) << (2 * i);
    }
    colour[0] = uint8_t(c0);
    colour[1] = uint8_t(c0 >> 8);
    colour[2] = uint8_t(c1);
    colour[3] = uint8_t(c1 >> 8);
    for (int k = 0; k < 4; ++k) colour[4 + k] = uint8_t(indices >> (8 * k));
}

// Above this squared error (about 3 levels per channel and pixel) a block of
// "normal" is worth a cluster fit too: few blocks of a photo are.
constexpr int kRefitError = 400;

// Fast: range fit. Normal: range fit refined by least squares, then its
// endpoints nudged, cluster fit where that is still poor (on the bench photo
// 44.5 dB where cluster fit alone gives 44.3, in a sixth of its time). Best:
// iterative cluster fit, refined and nudged.
template <int Flags, int BlockBytes>
void CompressColourBlock(const uint8_t rgba[64], int mask, uint8_t* block, EncodeEffort effort)
{
    if (effort == EncodeEffort::Best) {
        SquishCompress(rgba, mask, block, Flags | squish::kColourIterativeClusterFit);
        if (Flags & (squish::kBc4 | squish::kBc5)) return;
        RefineEndpoints<Flags, BlockBytes>(rgba, mask, block);
        NudgeEndpoints<Flags, BlockBytes>(rgba, mask, block, 8);
        return;
    }
    SquishCompress(rgba, mask, block, Flags | squish::kColourRangeFit);
    if (effort == EncodeEffort::Fast || (Flags & (squish::kBc4 | squish::kBc5))) return;
    RefineEndpoints<Flags, BlockBytes>(rgba, mask, block);
    NudgeEndpoints<Flags, BlockBytes>(rgba, mask, block, 2);
    // Blocks still well off (noise, texture) are fitted again by cluster fit.
    const int error = ColourError(rgba, mask, block, Flags);
    if (error <= kRefitError) return;
    uint8_t refit[BlockBytes];
    SquishCompress(rgba, mask, refit, Flags | squish::kColourClusterFit);
    NudgeEndpoints<Flags, BlockBytes>(rgba, mask, refit, 2);
    if (ColourError(rgba, mask, refit, Flags) < error) std::memcpy(block, refit, BlockBytes);
}

// The levels from `lo` to `hi` as libsquish and Pillow decode them: the
// weighted sum of the ends divided by 7 or 5, truncated.
void ChannelLevels(int lo, int hi, int steps, int levels[8])
{
    for (int k = 0; k <= steps; ++k) levels[k] = (k * hi + (steps - k) * lo) / steps;
}

// One channel as a BC4 block (BC3's alpha, BC4's red, BC5's red and green):
// every pair of ends within `radius` of the channel's least and greatest
// value is tried in both forms, eight levels between the ends, or six with 0
// and 255 besides (then the ends come from the other values). libsquish fits
// only the least and greatest value.
void EncodeChannelBlock(const uint8_t rgba[64], int channel, int mask, int radius, uint8_t out[8])
{
    int values[16], count = 0;
    int lo = 255, hi = 0, innerLo = 255, innerHi = 0;
    for (int i = 0; i < 16; ++i) {
        if (!(mask & (1 << i))) continue;
        const int v = rgba[4 * i + channel];
        values[count++] = v;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        if (v != 0 && v != 255) {
            innerLo = std::min(innerLo, v);
            innerHi = std::max(innerHi, v);
        }
    }
    // Squared error of the levels from e0 to e1, with 0 and 255 besides when `extremes`.
    auto error = [&](int e0, int e1, int steps, bool extremes, int limit) {
        int levels[8];
        ChannelLevels(e0, e1, steps, levels);
        const float scale = float(steps) / float(e1 - e0);
        int total = 0;
        for (int i = 0; i < count && total < limit; ++i) {
            const int v = values[i];
            const int k = std::clamp(int(float(v - e0) * scale + 0.5f), 0, steps);
            int d = std::abs(levels[k] - v);
            if (k > 0) d = std::min(d, std::abs(levels[k - 1] - v));
            if (k < steps) d = std::min(d, std::abs(levels[k + 1] - v));
            if (extremes) d = std::min({d, v, 255 - v});
            total += d * d;
        }
        return total;
    };
    int bestLo = lo, bestHi = hi;
    bool six = false;
    if (count > 0 && lo < hi) {
        int best = 1 << 30;
        for (int e0 = std::max(0, lo - radius); e0 <= std::min(255, lo + radius) && best; ++e0)
            for (int e1 = std::max(e0 + 1, hi - radius); e1 <= std::min(255, hi + radius); ++e1) {
                const int err = error(e0, e1, 7, false, best);
                if (err < best) best = err, bestLo = e0, bestHi = e1;
            }
        if (best && innerLo == innerHi && (lo == 0 || hi == 255)) {
            // One value besides 0 and 255: exact with both ends on it.
            bestLo = bestHi = innerLo, six = true;
        } else if (best && innerLo < innerHi && (lo == 0 || hi == 255)) {
            for (int e0 = std::max(0, innerLo - radius); e0 <= std::min(255, innerLo + radius); ++e0)
                for (int e1 = std::max(e0 + 1, innerHi - radius); e1 <= std::min(255, innerHi + radius); ++e1) {
                    const int err = error(e0, e1, 5, true, best);
                    if (err < best) best = err, bestLo = e0, bestHi = e1, six = true;
                }
        }
    } else if (count == 0) {
        bestLo = bestHi = 0;
    }
    // Eight levels: endpoint 0 the greater. Six (and one value alone): endpoint
    // 0 the lesser, index 6 is 0 and 7 is 255.
    const bool ascending = six || bestLo == bestHi;
    out[0] = uint8_t(ascending ? bestLo : bestHi);
    out[1] = uint8_t(ascending ? bestHi : bestLo);
    int palette[8] = {out[0], out[1]};
    if (!ascending) {
        for (int i = 2; i < 8; ++i) palette[i] = ((8 - i) * out[0] + (i - 1) * out[1]) / 7;
    } else {
        for (int i = 2; i < 6; ++i) palette[i] = ((6 - i) * out[0] + (i - 1) * out[1]) / 5;
        palette[6] = 0;
        palette[7] = 255;
    }
    uint64_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        const int v = rgba[4 * i + channel];
        int index = 0;
        for (int k = 1; k < 8; ++k)
            if (std::abs(palette[k] - v) < std::abs(palette[index] - v)) index = k;
        bits |= uint64_t(index) << (3 * i);
    }
    for (int i = 0; i < 6; ++i) out[2 + i] = uint8_t(bits >> (8 * i));
}

// How far from the least and greatest value the channel fit looks.
int ChannelRadius(EncodeEffort effort)
{
    return effort == EncodeEffort::Best ? 12 : 2;
}

template <int Flags, int BlockBytes, Prepare How>
void EncodeRows(const LevelView& level, uint32_t firstRow, uint32_t endRow, const EncodeOptions& options, uint8_t* out)
{
    const uint32_t perRow = (level.width + 3) / 4;
    uint8_t rgba[64];
    for (uint32_t by = firstRow; by < endRow; ++by) {
        uint8_t* block = out + size_t{by} * perRow * BlockBytes;
        for (uint32_t bx = 0; bx < perRow; ++bx, block += BlockBytes) {
            const int mask = GatherBlock(level, bx * 4, by * 4, rgba);
            // Colour only: no pixel may become a hole of the 3-colour mode.
            if constexpr (How == Prepare::Opaque)
                for (int i = 0; i < 16; ++i) rgba[4 * i + 3] = 255;
            if constexpr ((Flags & (squish::kBc4 | squish::kBc5)) != 0) {
                if (options.effort != EncodeEffort::Fast) {
                    EncodeChannelBlock(rgba, 0, mask, ChannelRadius(options.effort), block);
                    if constexpr ((Flags & squish::kBc5) != 0)
                        EncodeChannelBlock(rgba, 1, mask, ChannelRadius(options.effort), block + 8);
                    continue;
                }
            }
            CompressColourBlock<Flags, BlockBytes>(rgba, mask, block, options.effort);
            if constexpr ((Flags & squish::kDxt5) != 0)
                if (options.effort != EncodeEffort::Fast)
                    EncodeChannelBlock(rgba, 3, mask, ChannelRadius(options.effort), block);
        }
    }
}

}  // namespace

void EncodeBc1Rows(const LevelView& l, uint32_t a, uint32_t b, const EncodeOptions& o, uint8_t* out)
{
    EncodeRows<squish::kDxt1, 8, Prepare::Opaque>(l, a, b, o, out);
}

void EncodeBc1aRows(const LevelView& l, uint32_t a, uint32_t b, const EncodeOptions& o, uint8_t* out)
{
    EncodeRows<squish::kDxt1, 8, Prepare::None>(l, a, b, o, out);
}

void EncodeBc2Rows(const LevelView& l, uint32_t a, uint32_t b, const EncodeOptions& o, uint8_t* out)
{
    EncodeRows<squish::kDxt3, 16, Prepare::None>(l, a, b, o, out);
}

void EncodeBc3Rows(const LevelView& l, uint32_t a, uint32_t b, const EncodeOptions& o, uint8_t* out)
{
    EncodeRows<squish::kDxt5, 16, Prepare::None>(l, a, b, o, out);
}

// libsquish's BC4 takes the red channel, its BC5 red and green.
void EncodeBc4Rows(const LevelView& l, uint32_t a, uint32_t b, const EncodeOptions& o, uint8_t* out)
{
    EncodeRows<squish::kBc4, 8, Prepare::None>(l, a, b, o, out);
}

void EncodeBc5Rows(const LevelView& l, uint32_t a, uint32_t b, const EncodeOptions& o, uint8_t* out)
{
    EncodeRows<squish::kBc5, 16, Prepare::None>(l, a, b, o, out);
}

namespace {

// One BC4 channel (the layout of BC3's alpha): two endpoints, then 16 3-bit
// indices, least significant first. libsquish 1.15 encodes BC4 and BC5 but
// decodes neither.
void DecodeBc4Channel(const uint8_t* block, uint8_t rgba[64], int channel)
{
    const int e0 = block[0], e1 = block[1];
    int palette[8] = {e0, e1};
    if (e0 > e1) {
        for (int i = 1; i < 7; ++i) palette[i + 1] = ((7 - i) * e0 + i * e1 + 3) / 7;
    } else {
        for (int i = 1; i < 5; ++i) palette[i + 1] = ((5 - i) * e0 + i * e1 + 2) / 5;
        palette[6] = 0;
        palette[7] = 255;
    }
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= uint64_t{block[2 + i]} << (8 * i);
    for (int i = 0; i < 16; ++i) rgba[4 * i + channel] = static_cast<uint8_t>(palette[(bits >> (3 * i)) & 7]);
}

}  // namespace

bool BlockEncoderReady(BlockFormat format)
{
    switch (format) {
    case BlockFormat::Bc1:
    case BlockFormat::Bc1a:
    case BlockFormat::Bc2:
    case BlockFormat::Bc3:
    case BlockFormat::Bc4:
    case BlockFormat::Bc5: return Squish().compressMasked != nullptr;
    default: return true;
    }
}

std::pair<const void*, const void*> LoadedSquishFunctions()
{
    return {reinterpret_cast<const void*>(Squish().compressMasked), reinterpret_cast<const void*>(Squish().decompress)};
}

void DecodeFormatBlock(BlockFormat format, const uint8_t* block, uint8_t rgba[64])
{
    switch (format) {
    case BlockFormat::Bc1:
    case BlockFormat::Bc1a: SquishDecompress(rgba, block, squish::kDxt1); break;
    case BlockFormat::Bc2: SquishDecompress(rgba, block, squish::kDxt3); break;
    case BlockFormat::Bc3: SquishDecompress(rgba, block, squish::kDxt5); break;
    case BlockFormat::Bc4:
    case BlockFormat::Bc5:
        // What readers make of them: red (and green), blue 0, alpha opaque.
        for (int i = 0; i < 16; ++i) {
            rgba[4 * i + 1] = rgba[4 * i + 2] = 0;
            rgba[4 * i + 3] = 255;
        }
        DecodeBc4Channel(block, rgba, 0);
        if (format == BlockFormat::Bc5) DecodeBc4Channel(block + 8, rgba, 1);
        break;
    case BlockFormat::Bc7: DecodeBc7Block(block, rgba); break;
    default: break;
    }
}

}  // namespace quorvel
