#include "engine/geometry.h"

#include "engine/image_handoff.h"

#include "engine/limits.h"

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

// A target beyond int cannot be allocated anyway; it counts as no target.
int ClampToInt(double v)
{
    if (!(v >= static_cast<double>(INT_MIN) && v <= static_cast<double>(INT_MAX))) return 0;
    return static_cast<int>(v);
}

int Target(int32_t value, int8_t unit, int current)
{
    switch (unit) {
    case UnitPixels: return value;
    // Halves go to the even neighbour (default rounding mode).
    case UnitPercent: return ClampToInt(std::nearbyint(value / 100.0 * current));
    default: return 0;
    }
}

// The short side follows the long side's target; single precision throughout,
// halves away from zero.
int KeepRatio(int target, int longSide, int shortSide)
{
    const float ratio = static_cast<float>(longSide) / static_cast<float>(shortSide);
    const float quotient = static_cast<float>(target) / ratio;
    const long rounded = std::lround(quotient);
    // A sliver image must not round to nothing: that would drop the file.
    if (rounded < 1) return 1;
    if (rounded > INT_MAX) return INT_MAX;
    return static_cast<int>(rounded);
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
    const int tw = Target(s.imageWidth, s.imageWidthUnit, width);
    const int th = Target(s.imageHeight, s.imageHeightUnit, height);
    if (tw <= 0 || th <= 0) return image;
    if (tw == width && th == height) return image;
    if (s.imageResizeType == ResizeLargeImages && width < tw && height < th) return image;

    int newWidth = tw;
    int newHeight = th;
    if (s.keepAspectRatio && width > 0 && height > 0) {
        if (width >= height) {
            newHeight = KeepRatio(tw, width, height);
        } else {
            newHeight = th;
            newWidth = KeepRatio(th, height, width);
        }
    }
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
