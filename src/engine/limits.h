#pragma once
// The largest texture the converter hands to DevIL, which sizes images in
// 32 bits and overflows at 32768 x 32768 RGBA.

#include <cstdint>

namespace quorvel {

inline constexpr uint64_t MaxTextureBytes = uint64_t{1} << 31;

inline bool TextureTooLarge(uint64_t width, uint64_t height)
{
    return width * height * 4 >= MaxTextureBytes;
}

}  // namespace quorvel
