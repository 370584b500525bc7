#pragma once
// Pixels for the encoder targets from the bytes after their header: the bytes
// repeated over 4 x width x height, with alpha as it comes, all opaque, or
// near the 1-bit threshold only (bits 2-3 of `mode`).

#include <cstddef>
#include <cstdint>
#include <vector>

inline std::vector<uint8_t> FuzzPixels(const uint8_t* bytes, size_t count, unsigned width, unsigned height, uint8_t mode)
{
    std::vector<uint8_t> pixels(size_t{width} * height * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = count ? bytes[i % count] : 0;
    const uint8_t near[4] = {0, 127, 128, 255};
    for (size_t i = 3; i < pixels.size(); i += 4) {
        switch ((mode >> 2) & 3) {
        case 1: pixels[i] = 255; break;
        case 2: pixels[i] = near[pixels[i] & 3]; break;
        default: break;
        }
    }
    return pixels;
}
