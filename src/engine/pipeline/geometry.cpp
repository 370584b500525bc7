#include "engine/pipeline/geometry.h"

#include "engine/freeimage/image_handoff.h"

#include "engine/host/limits.h"
#include "engine/host/picture_limit.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace quorvel {

namespace {

// Rotation needs 24 or 32 bits: palettes, greys, 16-bit and wide images are widened.
ImagePtr WidenForRotation(ImagePtr image)
{
    const unsigned bpp = FreeImage_GetBPP(image.get());
    if (bpp > 16 && bpp <= 32) return image;
    return WidenTo24Bits(std::move(image));
}

FREE_IMAGE_FILTER ResizeFilter(int algorithm)
{
    switch (algorithm) {
    case FilterBox: return FILTER_BOX;
    case FilterBilinear: return FILTER_BILINEAR;
    case FilterBSpline: return FILTER_BSPLINE;
    case FilterBicubic: return FILTER_BICUBIC;
    case FilterCatmullRom: return FILTER_CATMULLROM;
    case FilterLanczos: return FILTER_LANCZOS3;
    default: return FILTER_BICUBIC;
    }
}

// A lower bound of the canvas a simple rotation builds: the bounding box of the
// turned picture, less a pixel of rounding on each side.
bool RotatedCanvasTooLarge(unsigned width, unsigned height, int angle)
{
    const double radians = angle * 3.14159265358979323846 / 180.0;
    const double c = std::fabs(std::cos(radians));
    const double sn = std::fabs(std::sin(radians));
    const double w = std::max(0.0, std::floor(width * c + height * sn) - 2.0);
    const double h = std::max(0.0, std::floor(width * sn + height * c) - 2.0);
    return TextureTooLarge(static_cast<uint64_t>(w), static_cast<uint64_t>(h));
}

}  // namespace

ImagePtr RotateImage(ImagePtr image, const AppSettings& s)
{
    if (!image || !s.doImageRotation) return image;
    const int angle = s.imageRotation;
    if (angle < 1 || angle > 359) return image;
    // A canvas no texture can hold fails now, not after minutes of rotating into gigabytes.
    if (s.imageRotationType == RotationSimple &&
        RotatedCanvasTooLarge(FreeImage_GetWidth(image.get()), FreeImage_GetHeight(image.get()), angle))
        return nullptr;

    image = WidenForRotation(std::move(image));
    if (!image) return nullptr;

    FIBITMAP* rotated = nullptr;
    switch (s.imageRotationType) {
    case RotationSimple: {
        const uint32_t c = HexToColour(s.imageRotationBackColor);
        RGBQUAD back{};
        back.rgbRed = static_cast<BYTE>(c & 0xFF);
        back.rgbGreen = static_cast<BYTE>((c >> 8) & 0xFF);
        back.rgbBlue = static_cast<BYTE>((c >> 16) & 0xFF);
        back.rgbReserved = 0;
        rotated = FreeImage_Rotate(image.get(), angle, &back);
        break;
    }
    case RotationAdvanced: {
        const double cx = FreeImage_GetWidth(image.get()) / 2.0;
        const double cy = FreeImage_GetHeight(image.get()) / 2.0;
        rotated = FreeImage_RotateEx(image.get(), angle, 0.0, 0.0, cx, cy, FALSE);
        break;
    }
    default:
        return image;
    }
    ReplaceImage(image, rotated);
    return image;
}

ImagePtr ResizeImage(ImagePtr image, int width, int height, const AppSettings& s)
{
    if (!image || !s.doImageResize) return image;
    int newWidth = 0, newHeight = 0;
    if (!ResizeTarget(s, width, height, newWidth, newHeight)) return image;
    // No larger texture can be written; FreeImage would otherwise spend minutes and
    // all memory building filter tables for a target like 3 x 2000000000.
    if (TextureTooLarge(static_cast<uint64_t>(newWidth), static_cast<uint64_t>(newHeight))) return nullptr;
    ReplaceImage(image, FreeImage_Rescale(image.get(), newWidth, newHeight, ResizeFilter(s.imageResizeAlgorithm)));
    return image;
}

void FlipImage(FIBITMAP* image, const AppSettings& s)
{
    if (!image) return;
    if (s.doImageFlipHorizontal) FreeImage_FlipHorizontal(image);
    if (s.doImageFlipVertical) FreeImage_FlipVertical(image);
}

}  // namespace quorvel
