// Fuzz target: our DDS encoder against DevIL's own writer on random pixels
// and sizes. Any difference in the bytes is a crash. Built for libFuzzer with
// clang, or with a replay main that runs a corpus (the regression test).
//
// Input: width (2 bytes), height (2 bytes), a mode byte, then pixels, taken
// in turn and repeated when the picture needs more of them than there are.

#include "engine/pipeline/dds_encoder.h"

#include "fuzz_one_thread.h"
#include "fuzz_pixels.h"

#include <IL/il.h>
#include <IL/ilu.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace quorvel;

namespace {

constexpr unsigned kMaxSide = 4200;
// A picture is cut to a size DevIL's writer takes hundreds of times a second;
// one input in eight (mode bits 5 to 7 all set) may be large enough to reach
// the pool's slices (8192 blocks with the mipmaps).
constexpr uint64_t kMaxPixels = 1024, kMaxPoolPixels = 110'000;

void Init()
{
    static const bool done = [] {
        ilInit();
        iluInit();
        return true;
    }();
    (void)done;
}

[[noreturn]] void Differ(const char* what, unsigned width, unsigned height, uint8_t mode)
{
    std::fprintf(stderr, "fuzz_dds: %s at %ux%u, mode %u\n", what, width, height, mode);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5) return 0;
    Init();
    FuzzOnOneThread();
    unsigned width = 1 + (data[0] | (data[1] << 8)) % kMaxSide;
    unsigned height = 1 + (data[2] | (data[3] << 8)) % kMaxSide;
    const uint8_t mode = data[4];
    const uint64_t most = (mode & 0xE0) == 0xE0 ? kMaxPoolPixels : kMaxPixels;
    while (uint64_t{width} * height > most) (width > height ? width : height) /= 2;
    const uint8_t* bytes = data + 5;
    const size_t count = size - 5;

    std::vector<uint8_t> pixels = FuzzPixels(bytes, count, width, height, mode);

    ILuint name = 0;
    ilGenImages(1, &name);
    ilBindImage(name);
    const ILenum format = (mode & 1) ? IL_RGBA : IL_BGRA;
    if (!ilTexImage(width, height, 1, 4, format, IL_UNSIGNED_BYTE, pixels.data())) Differ("ilTexImage failed", width, height, mode);
    if (mode & 2) ilRegisterOrigin(IL_ORIGIN_UPPER_LEFT);
    if (!(mode & 16) && !iluBuildMipmaps()) Differ("iluBuildMipmaps failed", width, height, mode);

    const DdsBytes ours = EncodeDdsLikeDevil(name);
    if (!ours.data) Differ("our encoder declined", width, height, mode);
    std::vector<uint8_t> theirs(ours.size * 2 + 4096);
    ilBindImage(name);
    const ILuint written = ilSaveL(IL_DDS, theirs.data(), static_cast<ILuint>(theirs.size()));
    if (written != ours.size) Differ("sizes differ", width, height, mode);
    if (std::memcmp(theirs.data(), ours.data.get(), ours.size) != 0) Differ("bytes differ", width, height, mode);
    ilDeleteImages(1, &name);
    return 0;
}

#ifdef QUORVEL_FUZZ_REPLAY
#include "replay_main.h"
#endif
