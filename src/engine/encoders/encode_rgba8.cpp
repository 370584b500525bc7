// Uncompressed 32-bit levels: the rows as they are, top row first.

#include "engine/encoders/block_encoders.h"

#include <algorithm>
#include <cstring>

namespace quorvel {

void EncodeRgba8Rows(const LevelView& level, uint32_t firstRow, uint32_t endRow, const EncodeOptions& options,
                     uint8_t* out)
{
    // The memory order the header names: B, G, R, A for the legacy masks, R, G, B, A for DX10.
    const bool swap = level.bgra == options.rgbaOrder;
    const size_t pitch = size_t{level.width} * 4;
    for (uint32_t row = firstRow * 4; row < std::min(endRow * 4, level.height); ++row) {
        const uint8_t* in = level.RowFromTop(row);
        uint8_t* line = out + row * pitch;
        if (!swap) {
            std::memcpy(line, in, pitch);
            continue;
        }
        for (size_t x = 0; x < pitch; x += 4) {
            line[x] = in[x + 2];
            line[x + 1] = in[x + 1];
            line[x + 2] = in[x];
            line[x + 3] = in[x + 3];
        }
    }
}

}  // namespace quorvel
