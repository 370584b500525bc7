#pragma once
// BC7 blocks of our own: no packaged library encodes BC7, so the encoder and a
// decoder written from the format's description live here. One 4 x 4 block at
// a time, so callers can spread block rows over the work pool.

#include <cstdint>

namespace quorvel {

// How hard the encoder searches (modes, partitions, endpoint refinement).
enum class Bc7Effort { Fast, Normal, Best };

// `rgba` is the block's 16 pixels in row order, 4 bytes each (R, G, B, A);
// `out` receives the 16-byte block.
void EncodeBc7Block(const uint8_t rgba[64], Bc7Effort effort, uint8_t out[16]);

// The 16 pixels (R, G, B, A, row order) that a reader makes of a block.
// A block of a reserved mode decodes to transparent black, as readers do.
void DecodeBc7Block(const uint8_t block[16], uint8_t rgba[64]);

}  // namespace quorvel
