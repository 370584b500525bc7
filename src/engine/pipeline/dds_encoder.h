#pragma once
// DevIL's road: the DDS file DevIL's writer makes of an image and its
// mipmaps (DXT1, its default compression). DevIL builds the image and its
// chain; the levels are read from it and go to the one DDS writer
// (dds_formats.h) with our DXT1 encoder of DevIL's bytes
// (encode_devil_dxt1.cpp), on every core. DevIL's own writer stays the
// reference and the fallback.

#include "engine/pipeline/dds_formats.h"
#include "engine/pipeline/dds_layout.h"
#include "engine/host/file_control.h"
#include "engine/encoders/level_view.h"

#include <IL/il.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvel {

inline constexpr size_t DdsHeaderSize = dds::kFileHeaderSize;

// Bytes of one DXT1 level: 8 per 4 x 4 block, partial blocks count whole.
inline uint64_t Dxt1LevelSize(uint64_t width, uint64_t height)
{
    return ((width + 3) / 4) * ((height + 3) / 4) * 8;
}

// The levels of the DevIL image `name` (bound, at its top level) as pixel
// views, top level first; false when one is no plain 8-bit BGRA or RGBA image.
// Leaves `name` bound at its top level.
bool ReadDevilLevels(ILuint name, std::vector<LevelView>& levels);

// The DDS file of the DevIL image `name` and its mipmaps, as DevIL's writer
// makes it (before any fix-up of ours). Empty when the image is one our
// encoder does not speak (another compression, format or type, a volume or a
// cube map), when memory runs out, when DevIL on this machine writes other
// bytes than ours, or when DevIL's writer is chosen: the caller then saves with
// DevIL's writer. Leaves `name` bound, at its top level. Uses DevIL: call it
// from the thread that owns DevIL. A stop through `control` ends it between
// block rows with nothing; it reports its share of the file's progress there.
DdsBytes EncodeDdsLikeDevil(ILuint name, FileControl* control = nullptr);

// The file DevIL's own writer makes of `name` (bound, at its top level, of
// `width` x `height` pixels), for what our encoder does not speak: DevIL builds
// the DDS in memory and the caller writes it, so that every byte is accounted
// for. Empty when DevIL fails.
DdsBytes WriteWithDevil(ILuint name, unsigned width, unsigned height);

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
