#pragma once
// The DDS file DevIL's writer makes of an image and its mipmaps (DXT1, its
// default compression), encoded by us in block rows on every core. DevIL
// encodes each 4 x 4 block on its own, so the same bytes can be made in
// parallel; DevIL still builds the image and its mipmaps.

#include "engine/dds_layout.h"
#include "engine/file_control.h"

#include <IL/il.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quorvel {

// One level's pixels as DevIL holds them: 8-bit channels, 4 bytes a pixel,
// rows without padding.
struct DxtLevel {
    const uint8_t* pixels = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    bool bgra = true;      // byte order B, G, R, A; else R, G, B, A
    bool bottomUp = true;  // first row in memory is the bottom one (DevIL's lower-left origin)
};

inline constexpr size_t DdsHeaderSize = dds::kFileHeaderSize;

// Bytes of one DXT1 level: 8 per 4 x 4 block, partial blocks count whole.
inline uint64_t Dxt1LevelSize(uint64_t width, uint64_t height)
{
    return ((width + 3) / 4) * ((height + 3) / 4) * 8;
}

// DevIL's DDS header for a DXT1 texture of `levels` levels (the top one included).
void WriteDevilDdsHeader(uint8_t* out, uint32_t width, uint32_t height, uint32_t levels);

// Block rows [firstRow, endRow) of a level into `levelOut`, the level's first byte.
void EncodeDxt1BlockRows(const DxtLevel& level, uint32_t firstRow, uint32_t endRow, uint8_t* levelOut);

// The levels of the DevIL image `name` (bound, at its top level) as pixel
// views, top level first; false when one is no plain 8-bit BGRA or RGBA image.
// Leaves `name` bound at its top level.
bool ReadDevilLevels(ILuint name, std::vector<DxtLevel>& levels);


// Calls task(level, firstRow, endRow) over every block row of `levels`, on the
// shared work pool when there is enough work. `blockWeight` is the cost of a
// block relative to a DXT1 block of ours. Between block rows a stop through
// `control` is honoured (false: the levels are incomplete) and the encoding's
// progress told.
using BlockRowTask = std::function<void(size_t level, uint32_t firstRow, uint32_t endRow)>;
bool EncodeLevelsOnPool(const std::vector<DxtLevel>& levels, const BlockRowTask& task, uint64_t blockWeight = 1,
                        FileControl* control = nullptr);

struct DdsBytes {
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
};

// The file DevIL's writer would make of these levels (DXT1, its header), by our
// encoder: "DEVIL" with a chain of ours or cut short. Empty when memory runs out
// or a stop through `control` came between block rows.
DdsBytes EncodeDevilDxt1(const std::vector<DxtLevel>& levels, FileControl* control = nullptr);

// The DDS file of the DevIL image `name` and its mipmaps, as DevIL's writer
// makes it (before any fix-up of ours). Empty when the image is one our
// encoder does not speak (another compression, format or type, a volume or a
// cube map), when memory runs out, when DevIL on this machine writes other
// bytes than ours, or when DevIL's writer is chosen: the caller then saves with
// DevIL's writer. Leaves `name` bound, at its top level. Uses DevIL: call it
// from the thread that owns DevIL. A stop through `control` ends it between
// block rows with nothing; it reports its share of the file's progress there.
DdsBytes EncodeDdsLikeDevil(ILuint name, FileControl* control = nullptr);

// Which writer makes the bytes of a file: ours wherever it applies (the
// default), or DevIL's always, the reference that ours is compared with.
enum class DdsWriter { Ours, Devil };
void UseDdsWriter(DdsWriter writer);
// Files our encoder has made in this process.
uint64_t FilesEncodedByUs();

// Our encoder against DevIL's writer on a small picture that covers the
// encoder's cases; made once per process, on first use.
bool EncoderMatchesDevil();

}  // namespace quorvel
