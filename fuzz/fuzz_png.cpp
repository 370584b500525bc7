// Fuzz target: our PNG reader against FreeImage's loader and 32-bit
// conversion, as the converter uses them. A file ours takes must load in
// FreeImage with the same bits per pixel and the same pixels; any difference
// is a crash. Built for libFuzzer with clang, or with a replay main that runs
// a corpus (the regression test).
//
// Input: a mode byte, then the file. Mode bit 0 recomputes every chunk's CRC
// first, so that mutations reach past the checksums. The corpus holds plain
// and Adam7 files of every form ours takes, from 1 x 1 (passes left empty) to
// 700 x 400 (passes and rows spread over the cores).

#include "engine/png/png_decode.h"

#include "fuzz_one_thread.h"

#include <FreeImage.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace quorvel;

namespace {

[[noreturn]] void Differ(const char* what)
{
    std::fprintf(stderr, "fuzz_png: %s\n", what);
    std::abort();
}

uint32_t Be32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void FixCrcs(std::vector<uint8_t>& png)
{
    for (size_t at = 8; at + 12 <= png.size();) {
        const size_t length = Be32(&png[at]);
        if (length > png.size() - at - 12) return;
        const uLong crc = crc32(0, &png[at + 4], static_cast<uInt>(length + 4));
        for (int i = 0; i < 4; ++i) png[at + 8 + length + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        at += 12 + length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        FreeImage_SetOutputMessage([](FREE_IMAGE_FORMAT, const char*) {});
        FuzzOnOneThread();
        return true;
    }();
    (void)quiet;
    if (size < 1) return 0;
    std::vector<uint8_t> png(data + 1, data + size);
    if (data[0] & 1) FixCrcs(png);

    PngDecoder decoder;
    if (!decoder.Open(png)) return 0;
    std::vector<uint8_t> ours(size_t{decoder.Width()} * decoder.Height() * 4);
    decoder.DecodeInto(ours.data());

    FIMEMORY* memory = FreeImage_OpenMemory(png.data(), static_cast<DWORD>(png.size()));
    FIBITMAP* dib = FreeImage_LoadFromMemory(FIF_PNG, memory, PNG_DEFAULT);
    FreeImage_CloseMemory(memory);
    if (!dib) Differ("ours decoded a file FreeImage refuses");
    if (FreeImage_GetImageType(dib) != FIT_BITMAP || static_cast<int>(FreeImage_GetBPP(dib)) != decoder.FreeImageBpp() ||
        FreeImage_GetWidth(dib) != decoder.Width() || FreeImage_GetHeight(dib) != decoder.Height())
        Differ("another kind or size of bitmap");
    FIBITMAP* wide = FreeImage_GetBPP(dib) == 32 ? dib : FreeImage_ConvertTo32Bits(dib);
    if (!wide) Differ("FreeImage's 32-bit conversion failed");
    std::vector<uint8_t> theirs(ours.size());
    FreeImage_ConvertToRawBits(theirs.data(), wide, static_cast<int>(decoder.Width() * 4), 32, 0x00FF0000, 0x0000FF00,
                               0x000000FF, FALSE);
    if (wide != dib) FreeImage_Unload(wide);
    FreeImage_Unload(dib);
    if (ours != theirs) Differ("the pixels differ");
    return 0;
}

#ifdef QUORVEL_FUZZ_REPLAY
#include "replay_main.h"
#endif
