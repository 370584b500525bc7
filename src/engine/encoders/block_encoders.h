#pragma once
// The block encoders, one unit each: libsquish for BC1 to BC5
// (encode_squish.cpp), ours for BC7 (encode_bc7.cpp), the plain 32-bit rows
// (encode_rgba8.cpp) and DXT1 as DevIL's writer makes it
// (encode_devil_dxt1.cpp). Each turns block rows of one level's pixels into
// the level's bytes, so the rows can be spread over the work pool.

#include "engine/encoders/level_view.h"

#include <cstdint>
#include <utility>

namespace quorvel {

// Block rows [firstRow, endRow) of `level` into `levelOut`, the level's first
// byte; an uncompressed format takes its rows of pixels four at a time.
using BlockRowEncoder = void (*)(const LevelView& level, uint32_t firstRow, uint32_t endRow,
                                 const EncodeOptions& options, uint8_t* levelOut);

// The 16 pixels of the block at (x0, y0) as R, G, B, A in row order, top row
// first. Pixels past the right or bottom edge repeat the last column or row;
// the result has bit (4 * y + x) set for each pixel inside the level.
int GatherBlock(const LevelView& level, uint32_t x0, uint32_t y0, uint8_t rgba[64]);

void EncodeBc1Rows(const LevelView&, uint32_t, uint32_t, const EncodeOptions&, uint8_t*);
void EncodeBc1aRows(const LevelView&, uint32_t, uint32_t, const EncodeOptions&, uint8_t*);
void EncodeBc2Rows(const LevelView&, uint32_t, uint32_t, const EncodeOptions&, uint8_t*);
void EncodeBc3Rows(const LevelView&, uint32_t, uint32_t, const EncodeOptions&, uint8_t*);
void EncodeBc4Rows(const LevelView&, uint32_t, uint32_t, const EncodeOptions&, uint8_t*);
void EncodeBc5Rows(const LevelView&, uint32_t, uint32_t, const EncodeOptions&, uint8_t*);
void EncodeBc7Rows(const LevelView&, uint32_t, uint32_t, const EncodeOptions&, uint8_t*);
void EncodeRgba8Rows(const LevelView&, uint32_t, uint32_t, const EncodeOptions&, uint8_t*);
// DevIL's DXT1, byte for byte (its rounding, endpoints and edge pixels); the options do not change it.
void EncodeDevilDxt1Rows(const LevelView&, uint32_t, uint32_t, const EncodeOptions&, uint8_t*);

// The 16 RGBA pixels a reader makes of one block of `format` (a block format):
// the independent half of each encoder's self-check.
void DecodeFormatBlock(BlockFormat format, const uint8_t* block, uint8_t rgba[64]);

// Whether the library behind `format`'s encoder is there (libsquish, loaded
// the first time this is asked for BC1 to BC5); encoding and decoding such a
// block without it ends the process.
bool BlockEncoderReady(BlockFormat format);
// libsquish's two functions as loaded by name, for a test that holds the names
// to the header: {CompressMasked, Decompress}, nullptr where missing.
std::pair<const void*, const void*> LoadedSquishFunctions();

}  // namespace quorvel
