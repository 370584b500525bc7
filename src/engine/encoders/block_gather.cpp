/*
 * Gives block encoders a full 4 x 4 block in one channel order, whatever the level's own order or
 * size.
 */
#include "engine/encoders/block_encoders.h"

#include <algorithm>

namespace quorvel {

int GatherBlock(const LevelView& level, uint32_t x0, uint32_t y0, uint8_t rgba[64])
{
    const int red = level.bgra ? 2 : 0, blue = level.bgra ? 0 : 2;
    int mask = 0;
    for (uint32_t y = 0; y < 4; ++y) {
        const uint32_t row = std::min(y0 + y, level.height - 1);
        const uint8_t* line = level.RowFromTop(row);
        for (uint32_t x = 0; x < 4; ++x) {
            const uint8_t* p = line + size_t{std::min(x0 + x, level.width - 1)} * 4;
            uint8_t* q = rgba + (4 * y + x) * 4;
            q[0] = p[red];
            q[1] = p[1];
            q[2] = p[blue];
            q[3] = p[3];
            // In a level 5 wide, the block at x0 = 4 has one real column, so only bits 0, 4, 8 and
            // 12 can be set.
            if (x0 + x < level.width && y0 + y < level.height) mask |= 1 << (4 * y + x);
        }
    }
    return mask;
}

}  // namespace quorvel
