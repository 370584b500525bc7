// The reader's check against FreeImage's loader: a file of its own, so that
// programs that use the reader alone (the bound of the benchmarks) map no FreeImage.

#include "engine/png_decode.h"

#include <FreeImage.h>

#include <algorithm>

namespace quorvel {

bool PngDecoder::CompareWithFreeImage()
{
    // As convert.cpp loads a file that is not ours: FreeImage's loader, 32 bits, raw BGRA bottom-up.
    auto sameAsFreeImage = [](const std::vector<uint8_t>& png) {
        PngDecoder ours;
        if (!ours.Open(png)) return false;
        FIMEMORY* memory = FreeImage_OpenMemory(const_cast<BYTE*>(png.data()), static_cast<DWORD>(png.size()));
        FIBITMAP* dib = memory ? FreeImage_LoadFromMemory(FIF_PNG, memory, PNG_DEFAULT) : nullptr;
        FreeImage_CloseMemory(memory);
        if (!dib) return false;
        bool same = FreeImage_GetImageType(dib) == FIT_BITMAP && FreeImage_GetWidth(dib) == ours.Width() &&
                    FreeImage_GetHeight(dib) == ours.Height() &&
                    static_cast<int>(FreeImage_GetBPP(dib)) == ours.FreeImageBpp();
        FIBITMAP* wide = same && FreeImage_GetBPP(dib) != 32 ? FreeImage_ConvertTo32Bits(dib) : dib;
        if (same && wide) {
            const size_t bytes = size_t{ours.Width()} * ours.Height() * 4;
            std::vector<uint8_t> theirs(bytes), mine(bytes);
            FreeImage_ConvertToRawBits(theirs.data(), wide, static_cast<int>(ours.Width() * 4), 32, 0x00FF0000,
                                       0x0000FF00, 0x000000FF, FALSE);
            ours.Unpack(mine.data());
            same = theirs == mine;
        }
        if (wide != dib) FreeImage_Unload(wide);
        FreeImage_Unload(dib);
        return same && wide;
    };
    const std::vector<std::vector<uint8_t>> files = ReaderProbeFiles();
    return !files.empty() && std::all_of(files.begin(), files.end(), sameAsFreeImage);
}

bool ReaderMatchesFreeImage()
{
    static const bool matches = PngDecoder::CompareWithFreeImage();
    return matches;
}

}  // namespace quorvel
