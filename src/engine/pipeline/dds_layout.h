#pragma once
// The DDS file layout, named once: where each field of the 124-byte header
// (after the 4-byte magic) and of the DX10 extension sits, and the flags they
// hold. Writers and fix-ups read these names, never bare offsets.

#include <cstddef>
#include <cstdint>

namespace quorvel::dds {

inline constexpr char kMagic[4] = {'D', 'D', 'S', ' '};
inline constexpr uint32_t kHeaderSize = 124;           // the header's own size field
inline constexpr uint32_t kPixelFormatSize = 32;       // the pixel format's size field
inline constexpr size_t kFileHeaderSize = 4 + kHeaderSize;  // magic and header: 128
inline constexpr size_t kDx10HeaderSize = 20;

// Byte offsets from the start of the file (the magic included).
inline constexpr size_t kSizeAt = 4;
inline constexpr size_t kFlagsAt = 8;
inline constexpr size_t kHeightAt = 12;
inline constexpr size_t kWidthAt = 16;
inline constexpr size_t kPitchOrLinearSizeAt = 20;
inline constexpr size_t kDepthAt = 24;
inline constexpr size_t kMipMapCountAt = 28;
inline constexpr size_t kPixelFormatAt = 76;
inline constexpr size_t kPfSizeAt = 76;
inline constexpr size_t kPfFlagsAt = 80;
inline constexpr size_t kPfFourCcAt = 84;
inline constexpr size_t kPfRgbBitCountAt = 88;
inline constexpr size_t kPfRedMaskAt = 92;
inline constexpr size_t kPfGreenMaskAt = 96;
inline constexpr size_t kPfBlueMaskAt = 100;
inline constexpr size_t kPfAlphaMaskAt = 104;
inline constexpr size_t kCapsAt = 108;
inline constexpr size_t kCaps2At = 112;
// The DX10 extension follows the header.
inline constexpr size_t kDxgiFormatAt = 128;
inline constexpr size_t kResourceDimensionAt = 132;
inline constexpr size_t kMiscFlagAt = 136;
inline constexpr size_t kArraySizeAt = 140;
inline constexpr size_t kMiscFlags2At = 144;

static_assert(kCaps2At + 4 + 12 == kFileHeaderSize, "caps2, caps3, caps4 and a reserved word end the header");
static_assert(kPfAlphaMaskAt + 4 == kCapsAt && kPixelFormatAt + kPixelFormatSize == kCapsAt);
static_assert(kMiscFlags2At + 4 == kFileHeaderSize + kDx10HeaderSize);

// Header flags (DDSD_*).
inline constexpr uint32_t kFlagCaps = 0x1;
inline constexpr uint32_t kFlagHeight = 0x2;
inline constexpr uint32_t kFlagWidth = 0x4;
inline constexpr uint32_t kFlagPitch = 0x8;
inline constexpr uint32_t kFlagPixelFormat = 0x1000;
inline constexpr uint32_t kFlagMipMapCount = 0x20000;
inline constexpr uint32_t kFlagLinearSize = 0x80000;

// Pixel format flags (DDPF_*).
inline constexpr uint32_t kPfAlphaPixels = 0x1;
inline constexpr uint32_t kPfFourCc = 0x4;
inline constexpr uint32_t kPfRgb = 0x40;

// Caps (DDSCAPS_*).
inline constexpr uint32_t kCapsComplex = 0x8;
inline constexpr uint32_t kCapsTexture = 0x1000;
inline constexpr uint32_t kCapsMipMap = 0x400000;

inline constexpr uint32_t kResourceTexture2D = 3;

inline void PutLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline uint32_t GetLe32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace quorvel::dds
