// Fuzz target: random pixels and sizes through every encoder of our DDS road,
// in the header form and at the effort the mode byte picks. The file must have exactly the length its header names,
// and every block of the top level must decode; any fault is a crash. Built
// for libFuzzer with clang, or with a replay main that runs a corpus.
//
// Input: as fuzz_dds (width, height, a mode byte, then pixels), so that
// either target's inputs seed the other's corpus; a picture is cut to a size
// the slowest encoder takes many times a second at that effort.

#include "engine/pipeline/dds_formats.h"

#include "fuzz_one_thread.h"
#include "fuzz_pixels.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace quorvel;

namespace {

constexpr unsigned kMaxSide = 1100;

// Mode bits 6 and 7 pick the effort: 0 and 2 fast, 1 normal, 3 best. A
// picture is cut to a size the effort takes about a hundred times a second
// under the fuzzer's tracing (BC7 costs most); at fast, BC7 still reaches the
// pool's slices (128 blocks).
EncodeEffort Effort(uint8_t mode)
{
    switch (mode >> 6) {
    case 1: return EncodeEffort::Normal;
    case 3: return EncodeEffort::Best;
    default: return EncodeEffort::Fast;
    }
}

uint64_t MaxPixels(EncodeEffort effort)
{
    switch (effort) {
    case EncodeEffort::Fast: return 2048;
    case EncodeEffort::Normal: return 256;
    default: return 64;
    }
}

[[noreturn]] void Fail(const char* what, const DdsFormatInfo& f, unsigned width, unsigned height)
{
    std::fprintf(stderr, "fuzz_formats: %s: %s at %ux%u\n", f.name, what, width, height);
    std::abort();
}

// A chain of halved levels, as DevIL builds it: each level a box filter of the one above.
std::vector<std::vector<uint8_t>> Chain(std::vector<uint8_t> top, unsigned width, unsigned height,
                                        std::vector<LevelView>& levels, bool bgra, bool bottomUp)
{
    std::vector<std::vector<uint8_t>> store;
    store.push_back(std::move(top));
    std::vector<std::pair<unsigned, unsigned>> sizes{{width, height}};
    while (width > 1 || height > 1) {
        const unsigned w = width > 1 ? width / 2 : 1, h = height > 1 ? height / 2 : 1;
        std::vector<uint8_t> next(size_t{w} * h * 4);
        const std::vector<uint8_t>& up = store.back();
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c) {
                    const unsigned x1 = std::min(2 * x + 1, width - 1), y1 = std::min(2 * y + 1, height - 1);
                    const unsigned sum = up[(size_t{2 * y} * width + 2 * x) * 4 + c] + up[(size_t{2 * y} * width + x1) * 4 + c] +
                                         up[(size_t{y1} * width + 2 * x) * 4 + c] + up[(size_t{y1} * width + x1) * 4 + c];
                    next[(size_t{y} * w + x) * 4 + c] = static_cast<uint8_t>((sum + 2) / 4);
                }
        store.push_back(std::move(next));
        sizes.push_back({w, h});
        width = w;
        height = h;
    }
    for (size_t i = 0; i < store.size(); ++i)
        levels.push_back({store[i].data(), sizes[i].first, sizes[i].second, bgra, bottomUp});
    return store;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5) return 0;
    FuzzOnOneThread();
    const uint8_t mode = data[4];
    const EncodeEffort effort = Effort(mode);
    unsigned width = 1 + (data[0] | (data[1] << 8)) % kMaxSide;
    unsigned height = 1 + (data[2] | (data[3] << 8)) % kMaxSide;
    while (uint64_t{width} * height > MaxPixels(effort)) (width > height ? width : height) /= 2;
    const uint8_t* bytes = data + 5;
    const size_t count = size - 5;
    std::vector<uint8_t> pixels = FuzzPixels(bytes, count, width, height, mode);
    std::vector<LevelView> levels;
    const auto store = Chain(std::move(pixels), width, height, levels, !(mode & 1), !(mode & 2));

    // Mode bit 4 picks the header form: the blocks are the same in both, and
    // encoding each picture twice would halve the runs.
    const bool dx10 = (mode & 16) != 0;
    for (const DdsFormatInfo& f : DdsFormats()) {
        const bool header10 = dx10 || (!f.fourCc && f.blockBytes);
        const DdsPlan plan{.format = &f,
                           .dx10 = header10,
                           .encode = {.effort = effort,
                                      .colourSpace = (mode & 32) ? ColourSpace::Srgb : ColourSpace::Linear,
                                      .rgbaOrder = header10}};
        const DdsBytes file = EncodeDds(plan, levels);
        if (!file.data) Fail("no file", f, width, height);
        uint64_t total = DdsHeaderBytes(plan);
        for (const LevelView& l : levels) total += DdsLevelBytes(f, l.width, l.height);
        if (file.size != total) Fail("length", f, width, height);
        if (f.blockBytes == 0) continue;
        const uint8_t* block = file.data.get() + DdsHeaderBytes(plan);
        const uint64_t blocks = DdsLevelBytes(f, width, height) / f.blockBytes;
        uint8_t rgba[64];
        for (uint64_t b = 0; b < blocks; ++b) DecodeFormatBlock(f.block, block + b * f.blockBytes, rgba);
    }
    return 0;
}

#ifdef QUORVEL_FUZZ_REPLAY
#include "replay_main.h"
#endif
