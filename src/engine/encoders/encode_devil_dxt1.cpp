// DXT1 as DevIL's writer makes it, in block rows so that the rows can be
// spread over the work pool: DevIL encodes each 4 x 4 block on its own.

#include "engine/encoders/block_encoders.h"

#include <array>
#include <utility>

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

inline void PutLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Rows are counted from the top, where DevIL's writer starts (it flips a
// lower-left image before encoding).
void EncodeBlock(const LevelView& level, uint32_t x0, uint32_t y0, uint8_t* out)
{
    const int red = level.bgra ? 2 : 0, blue = level.bgra ? 0 : 2;
    uint16_t colour[16];
    uint8_t alpha[16];
    // Past the right or bottom edge DevIL takes the block row's first pixel:
    // that of the same row, or of the last row once the image has ended.
    uint32_t row = y0;
    int i = 0;
    for (uint32_t y = 0; y < 4; ++y) {
        const uint8_t* line = level.RowFromTop(row);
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

}  // namespace

void EncodeDevilDxt1Rows(const LevelView& level, uint32_t firstRow, uint32_t endRow, const EncodeOptions&,
                         uint8_t* levelOut)
{
    const uint32_t perRow = (level.width + 3) / 4;
    for (uint32_t by = firstRow; by < endRow; ++by) {
        uint8_t* out = levelOut + size_t{by} * perRow * 8;
        for (uint32_t bx = 0; bx < perRow; ++bx, out += 8) EncodeBlock(level, bx * 4, by * 4, out);
    }
}

}  // namespace quorvel
