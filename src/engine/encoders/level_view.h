#pragma once
// What the block encoders and the mipmap chain work on: one level's 8-bit
// pixels and how to encode them. Nothing here knows an image library or the
// settings; the pipeline translates both into these terms.

#include <cstddef>
#include <cstdint>

namespace quorvel {

// One level's pixels, 4 bytes a pixel, read and never written.
struct LevelView {
    const uint8_t* pixels = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    bool bgra = true;      // byte order B, G, R, A; else R, G, B, A
    bool bottomUp = true;  // the first row in memory is the bottom one (DevIL's lower-left origin)
    size_t stride = 0;     // bytes from one row in memory to the next; 0: rows without padding

    size_t RowBytes() const { return stride ? stride : size_t{width} * 4; }
    bool Packed() const { return RowBytes() == size_t{width} * 4; }
    // Row `row` in memory order.
    const uint8_t* StoredRow(uint32_t row) const { return pixels + size_t{row} * RowBytes(); }
    // Row `row` counted from the top of the picture.
    const uint8_t* RowFromTop(uint32_t row) const { return StoredRow(bottomUp ? height - 1 - row : row); }
};

// How hard an encoder searches for its blocks.
enum class EncodeEffort : uint8_t { Fast, Normal, Best };

// How the colour channels are encoded: sRGB-encoded values (filtered in
// linear light, the _SRGB form of a DX10 format) or stored values.
enum class ColourSpace : uint8_t { Srgb, Linear };

struct EncodeOptions {
    EncodeEffort effort = EncodeEffort::Normal;
    ColourSpace colourSpace = ColourSpace::Srgb;
    bool rgbaOrder = false;  // uncompressed bytes R, G, B, A (DX10) instead of B, G, R, A
};

// The block layouts our encoders write and decode.
enum class BlockFormat : uint8_t { Bc1, Bc1a, Bc2, Bc3, Bc4, Bc5, Bc7, Rgba8 };

}  // namespace quorvel
