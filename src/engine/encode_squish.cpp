// BC1 to BC5 through libsquish, one block at a time so the caller spreads the
// block rows over the work pool.

#include "engine/bc7.h"
#include "engine/block_encoders.h"

#include <squish.h>

#include <cstring>

namespace quorvel {

namespace {

enum class Prepare { None, Opaque };

// Squared colour error of a block as a reader decodes it, over the pixels
// inside the level that are not holes.
int ColourError(const uint8_t rgba[64], int mask, const uint8_t* block, int flags)
{
    uint8_t decoded[64];
    squish::Decompress(decoded, block, flags);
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

// Above this squared error a range-fit block (about 2 levels per channel and
// pixel) is fitted again by cluster fit: most blocks of a photo are smooth
// enough for the range fit, the rest get the better fit.
constexpr int kRefitError = 16 * 3 * 4;

// Fast: range fit. Normal: range fit, cluster fit where the range fit is poor.
// Best: iterative cluster fit everywhere.
template <int Flags, int BlockBytes>
void CompressColourBlock(const uint8_t rgba[64], int mask, uint8_t* block, DdsQualityChoice quality)
{
    if (quality == DdsQualityChoice::Best) {
        squish::CompressMasked(rgba, mask, block, Flags | squish::kColourIterativeClusterFit);
        return;
    }
    squish::CompressMasked(rgba, mask, block, Flags | squish::kColourRangeFit);
    if (quality == DdsQualityChoice::Fast || (Flags & (squish::kBc4 | squish::kBc5))) return;
    const int rangeError = ColourError(rgba, mask, block, Flags);
    if (rangeError <= kRefitError) return;
    uint8_t refit[BlockBytes];
    squish::CompressMasked(rgba, mask, refit, Flags | squish::kColourClusterFit);
    if (ColourError(rgba, mask, refit, Flags) < rangeError) std::memcpy(block, refit, BlockBytes);
}

template <int Flags, int BlockBytes, Prepare How>
void EncodeRows(const DxtLevel& level, uint32_t firstRow, uint32_t endRow, const EncodeOptions& options, uint8_t* out)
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
            CompressColourBlock<Flags, BlockBytes>(rgba, mask, block, options.quality);
        }
    }
}

}  // namespace

void EncodeBc1Rows(const DxtLevel& l, uint32_t a, uint32_t b, const EncodeOptions& o, uint8_t* out)
{
    EncodeRows<squish::kDxt1, 8, Prepare::Opaque>(l, a, b, o, out);
}

void EncodeBc1aRows(const DxtLevel& l, uint32_t a, uint32_t b, const EncodeOptions& o, uint8_t* out)
{
    EncodeRows<squish::kDxt1, 8, Prepare::None>(l, a, b, o, out);
}

void EncodeBc2Rows(const DxtLevel& l, uint32_t a, uint32_t b, const EncodeOptions& o, uint8_t* out)
{
    EncodeRows<squish::kDxt3, 16, Prepare::None>(l, a, b, o, out);
}

void EncodeBc3Rows(const DxtLevel& l, uint32_t a, uint32_t b, const EncodeOptions& o, uint8_t* out)
{
    EncodeRows<squish::kDxt5, 16, Prepare::None>(l, a, b, o, out);
}

// libsquish's BC4 takes the red channel, its BC5 red and green.
void EncodeBc4Rows(const DxtLevel& l, uint32_t a, uint32_t b, const EncodeOptions& o, uint8_t* out)
{
    EncodeRows<squish::kBc4, 8, Prepare::None>(l, a, b, o, out);
}

void EncodeBc5Rows(const DxtLevel& l, uint32_t a, uint32_t b, const EncodeOptions& o, uint8_t* out)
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

void DecodeFormatBlock(DdsFormatChoice format, const uint8_t* block, uint8_t rgba[64])
{
    switch (format) {
    case DdsFormatChoice::Bc1:
    case DdsFormatChoice::Bc1a: squish::Decompress(rgba, block, squish::kDxt1); break;
    case DdsFormatChoice::Bc2: squish::Decompress(rgba, block, squish::kDxt3); break;
    case DdsFormatChoice::Bc3: squish::Decompress(rgba, block, squish::kDxt5); break;
    case DdsFormatChoice::Bc4:
    case DdsFormatChoice::Bc5:
        // What readers make of them: red (and green), blue 0, alpha opaque.
        for (int i = 0; i < 16; ++i) {
            rgba[4 * i + 1] = rgba[4 * i + 2] = 0;
            rgba[4 * i + 3] = 255;
        }
        DecodeBc4Channel(block, rgba, 0);
        if (format == DdsFormatChoice::Bc5) DecodeBc4Channel(block + 8, rgba, 1);
        break;
    case DdsFormatChoice::Bc7: DecodeBc7Block(block, rgba); break;
    default: break;
    }
}

}  // namespace quorvel
