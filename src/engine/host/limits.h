#pragma once
// The largest texture the converter hands to DevIL, which sizes images in
// 32 bits and overflows at 32768 x 32768 RGBA; the most a PNG's image data
// can inflate to.

#include <cstdint>
#include <span>

namespace quorvel {

inline constexpr uint64_t MaxTextureBytes = uint64_t{1} << 31;

inline bool TextureTooLarge(uint64_t width, uint64_t height)
{
    return width * height * 4 >= MaxTextureBytes;
}

// The bytes a PNG's image data inflates to: a filter byte and the packed
// row, for every row of every pass; 0 for a form PNG does not have.
inline uint64_t PngInflatedBytes(uint64_t width, uint64_t height, unsigned bitDepth, unsigned colourType, bool adam7)
{
    const unsigned channels = colourType == 0 ? 1 : colourType == 2 ? 3 : colourType == 3 ? 1 : colourType == 4 ? 2 : colourType == 6 ? 4 : 0;
    const bool depthKnown = colourType == 0   ? bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16
                            : colourType == 3 ? bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8
                                              : bitDepth == 8 || bitDepth == 16;
    if (channels == 0 || !depthKnown || width > UINT32_MAX || height > UINT32_MAX) return 0;
    // Adam7's passes: first column and row, and the steps between them.
    constexpr unsigned kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    constexpr unsigned kPlain[1][4] = {{0, 0, 1, 1}};
    uint64_t bytes = 0;
    for (const auto& g : adam7 ? std::span<const unsigned[4]>(kPasses) : std::span<const unsigned[4]>(kPlain)) {
        const uint64_t across = width > g[0] ? (width - g[0] + g[2] - 1) / g[2] : 0;
        const uint64_t down = height > g[1] ? (height - g[1] + g[3] - 1) / g[3] : 0;
        if (across && down) bytes += down * (1 + (across * channels * bitDepth + 7) / 8);
    }
    return bytes;
}

// Deflate makes at most 258 bytes of two bits (a match of the longest length
// at the shortest codes): image data of fewer bytes than this cannot inflate
// to the rows, whatever the stream.
inline constexpr uint64_t DeflateLargestRatio = 1032;

inline bool DeflateCannotMake(uint64_t inflatedBytes, uint64_t deflatedBytes)
{
    return inflatedBytes / DeflateLargestRatio > deflatedBytes;
}

}  // namespace quorvel
