// BC7 levels through our block encoder (bc7.h), one block at a time.

#include "engine/encoders/bc7.h"
#include "engine/encoders/block_encoders.h"

namespace quorvel {

void EncodeBc7Rows(const LevelView& level, uint32_t firstRow, uint32_t endRow, const EncodeOptions& options,
                   uint8_t* out)
{
    const Bc7Effort effort = options.effort == EncodeEffort::Fast   ? Bc7Effort::Fast
                             : options.effort == EncodeEffort::Best ? Bc7Effort::Best
                                                                     : Bc7Effort::Normal;
    // Rounded up so that a partial last column still gets a block: width 5 gives 2.
    const uint32_t perRow = (level.width + 3) / 4;
    uint8_t rgba[64];
    for (uint32_t by = firstRow; by < endRow; ++by) {
        // Counted from the level's start, not from firstRow, so calls for separate row ranges can
        // fill one buffer: at width 5, row 3 starts at byte 96.
        uint8_t* block = out + size_t{by} * perRow * 16;
        for (uint32_t bx = 0; bx < perRow; ++bx, block += 16) {
            // The mask is dropped, so repeated edge pixels weigh like real ones.
            GatherBlock(level, bx * 4, by * 4, rgba);
            EncodeBc7Block(rgba, effort, block);
        }
    }
}

}  // namespace quorvel
