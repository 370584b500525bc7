#include "engine/pipeline/dds_encoder.h"

#include <IL/ilu.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

namespace quorvel {

namespace {

// What our encoder speaks: DevIL's default DXT1, one plain image.
bool SpeaksDevilDefault(ILuint name)
{
    ilBindImage(name);
    return ilGetInteger(IL_DXTC_FORMAT) == IL_DXT1 && ilGetInteger(IL_NUM_IMAGES) == 0;
}

DdsBytes EncodeWithoutProbe(ILuint name, FileControl* control)
{
    std::vector<LevelView> levels;
    if (!SpeaksDevilDefault(name) || !ReadDevilLevels(name, levels)) {
        ilBindImage(name);
        return {};
    }
    return EncodeDds(DevilDxt1Plan(), levels, control);
}

// A picture that meets every case of the encoder: partial blocks at the right
// and bottom edges, levels smaller than a block, opaque blocks, blocks with
// holes and alpha on both sides of the threshold, flat blocks and ties.
void FillProbe(std::vector<uint8_t>& bgra, unsigned width, unsigned height)
{
    uint32_t seed = 0x2545F491u;
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            uint8_t* p = &bgra[(size_t{y} * width + x) * 4];
            seed = seed * 1664525u + 1013904223u;
            const unsigned bx = x / 4, by = y / 4;
            if ((bx + by) % 3 == 0) {
                // A flat block: both endpoints alike.
                p[0] = 40;
                p[1] = 200;
                p[2] = 120;
            } else {
                p[0] = static_cast<uint8_t>(seed >> 24);
                p[1] = static_cast<uint8_t>(seed >> 16);
                p[2] = static_cast<uint8_t>(seed >> 8);
            }
            const uint8_t near[4] = {0, 127, 128, 255};
            p[3] = (bx + 2 * by) % 4 == 1 ? near[(seed >> 4) & 3] : 255;
        }
    }
}

bool ProbeDevil()
{
    constexpr unsigned width = 18, height = 11;
    std::vector<uint8_t> bgra(size_t{width} * height * 4);
    FillProbe(bgra, width, height);
    const ILuint bound = static_cast<ILuint>(ilGetInteger(IL_CUR_IMAGE));
    ILuint probe = 0;
    ilGenImages(1, &probe);
    ilBindImage(probe);
    bool same = false;
    if (ilTexImage(width, height, 1, 4, IL_BGRA, IL_UNSIGNED_BYTE, bgra.data()) && iluBuildMipmaps()) {
        const DdsBytes ours = EncodeWithoutProbe(probe, nullptr);
        if (ours.data) {
            // Room to spare, so that a longer file of DevIL's shows as a difference.
            std::vector<uint8_t> theirs(ours.size * 2 + 1024);
            ilBindImage(probe);
            const ILuint written = ilSaveL(IL_DDS, theirs.data(), static_cast<ILuint>(theirs.size()));
            same = written == ours.size && std::memcmp(theirs.data(), ours.data.get(), ours.size) == 0;
        }
    }
    ilDeleteImages(1, &probe);
    ilBindImage(bound);
    return same;
}

std::atomic<DdsWriter> chosenWriter{DdsWriter::Ours};
std::atomic<uint64_t> filesEncoded{0};

}  // namespace

bool ReadDevilLevels(ILuint name, std::vector<LevelView>& levels)
{
    ilBindImage(name);
    const ILint mipmaps = ilGetInteger(IL_NUM_MIPMAPS);
    if (mipmaps < 0) return false;
    bool ok = true;
    for (ILint n = 0; ok && n <= mipmaps; ++n) {
        // Levels are counted from the bound image, as DevIL's writer does.
        ilBindImage(name);
        if (n > 0 && !ilActiveMipmap(static_cast<ILuint>(n))) {
            ok = false;
            break;
        }
        const ILint width = ilGetInteger(IL_IMAGE_WIDTH), height = ilGetInteger(IL_IMAGE_HEIGHT);
        const ILint format = ilGetInteger(IL_IMAGE_FORMAT), origin = ilGetInteger(IL_IMAGE_ORIGIN);
        const uint8_t* pixels = ilGetData();
        ok = width > 0 && height > 0 && ilGetInteger(IL_IMAGE_DEPTH) == 1 &&
             ilGetInteger(IL_IMAGE_TYPE) == IL_UNSIGNED_BYTE && ilGetInteger(IL_IMAGE_BYTES_PER_PIXEL) == 4 &&
             (format == IL_BGRA || format == IL_RGBA) &&
             (origin == IL_ORIGIN_LOWER_LEFT || origin == IL_ORIGIN_UPPER_LEFT) && pixels &&
             uint64_t(ilGetInteger(IL_IMAGE_SIZE_OF_DATA)) == uint64_t(width) * uint64_t(height) * 4;
        if (ok)
            levels.push_back({pixels, static_cast<uint32_t>(width), static_cast<uint32_t>(height), format == IL_BGRA,
                              origin == IL_ORIGIN_LOWER_LEFT});
    }
    ilBindImage(name);
    return ok;
}

bool EncoderMatchesDevil()
{
    static const bool matches = ProbeDevil();
    return matches;
}

void UseDdsWriter(DdsWriter writer)
{
    chosenWriter.store(writer);
}

DdsBytes EncodeDdsLikeDevil(ILuint name, FileControl* control)
{
    if (chosenWriter.load() == DdsWriter::Devil || !EncoderMatchesDevil()) {
        ilBindImage(name);
        return {};
    }
    DdsBytes dds = EncodeWithoutProbe(name, control);
    if (dds.data) ++filesEncoded;
    return dds;
}

uint64_t FilesEncodedByUs()
{
    return filesEncoded.load();
}

namespace {

// Strict readers want DDSCAPS_COMPLEX and DDSCAPS_MIPMAP on a texture with a
// mipmap count. DevIL 1.7.8 writes them; this keeps them for a writer that does not.
void MarkMipmapChain(uint8_t* file, size_t size)
{
    using namespace dds;
    if (size < kFileHeaderSize || std::memcmp(file, kMagic, 4) != 0 || GetLe32(file + kMipMapCountAt) <= 1) return;
    PutLe32(file + kCapsAt, GetLe32(file + kCapsAt) | kCapsComplex | kCapsMipMap);
}

// More than DevIL's DDS writer can need for the chain: per level, the larger of
// raw RGBA and one 16-byte block per 4 x 4 pixels. Fits 32 bits for every
// texture below the size limit.
uint64_t DdsSizeBound(uint64_t width, uint64_t height)
{
    uint64_t total = dds::kFileHeaderSize;
    for (;;) {
        total += std::max(width * height * 4, ((width + 3) / 4) * ((height + 3) / 4) * 16);
        if (width == 1 && height == 1) return total;
        width = std::max<uint64_t>(1, width / 2);
        height = std::max<uint64_t>(1, height / 2);
    }
}

}  // namespace

// One pass through the encoder, into a buffer that cannot be too small: asking
// DevIL for the size first would encode the whole chain twice.
DdsBytes WriteWithDevil(ILuint name, unsigned width, unsigned height)
{
    const uint64_t bound = DdsSizeBound(width, height);
    if (bound > UINT32_MAX) return {};
    // Not zeroed: pages the encoder never touches never become resident.
    DdsBytes dds{std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[bound]), 0};
    if (!dds.data) return {};
    // The DDS writer walks the mipmaps and leaves a lower level bound; it must start from the top.
    ilBindImage(name);
    const ILuint written = ilSaveL(IL_DDS, dds.data.get(), static_cast<ILuint>(bound));
    if (written == 0 || written >= bound) return {};
    dds.size = written;
    MarkMipmapChain(dds.data.get(), dds.size);
    return dds;
}

}  // namespace quorvel
