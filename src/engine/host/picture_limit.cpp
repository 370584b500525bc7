#include "engine/host/picture_limit.h"

#include "engine/host/limits.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace quorvel {

namespace {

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

// Half the support of FreeImage's resize filters, in source pixels at scale 1.
double FilterWidth(int algorithm)
{
    switch (algorithm) {
    case FilterBox: return 0.5;
    case FilterBilinear: return 1.0;
    case FilterLanczos: return 3.0;
    default: return 2.0;  // B-spline, bicubic, Catmull-Rom
    }
}

// One side's weight table: per pixel made, its bounds and a weight (a double)
// for each source pixel its filter reaches, each in a block of its own.
uint64_t WeightTableBytes(uint64_t from, uint64_t to, double filterWidth)
{
    const double reach = to < from ? filterWidth * static_cast<double>(from) / static_cast<double>(to) : filterWidth;
    const uint64_t taps = 2 * static_cast<uint64_t>(std::ceil(reach)) + 1;
    return to * (8 * taps + 32);
}

QString SizeText(uint64_t bytes)
{
    const double b = static_cast<double>(bytes);
    if (bytes >= (uint64_t{1} << 30)) return QString::number(b / double(uint64_t{1} << 30), 'f', 1) + QStringLiteral(" GiB");
    if (bytes >= (uint64_t{1} << 20)) return QString::number(b / double(uint64_t{1} << 20), 'f', 1) + QStringLiteral(" MiB");
    return QString::number(b / 1024.0, 'f', 1) + QStringLiteral(" KiB");
}

uint64_t Pixels(uint64_t width, uint64_t height)
{
    return width * height;
}

// The canvas a simple rotation builds, at least (a pixel of rounding less on
// each side); an advanced one keeps the size.
void RotatedSize(const AppSettings& s, uint64_t& width, uint64_t& height)
{
    if (!s.doImageRotation || s.imageRotation < 1 || s.imageRotation > 359 || s.imageRotationType != RotationSimple)
        return;
    if (s.imageRotation % 90 == 0) {
        if (s.imageRotation != 180) std::swap(width, height);
        return;
    }
    const double radians = s.imageRotation * 3.14159265358979323846 / 180.0;
    const double c = std::fabs(std::cos(radians)), sn = std::fabs(std::sin(radians));
    const double w = std::max(0.0, std::floor(width * c + height * sn) - 2.0);
    const double h = std::max(0.0, std::floor(width * sn + height * c) - 2.0);
    width = static_cast<uint64_t>(w);
    height = static_cast<uint64_t>(h);
}

}  // namespace

uint64_t MaxPixels(const AppSettings& s)
{
    return s.maxPixels > 0 ? static_cast<uint64_t>(s.maxPixels) : UINT64_MAX;
}

bool ResizeTarget(const AppSettings& s, int width, int height, int& newWidth, int& newHeight)
{
    if (!s.doImageResize) return false;
    const int tw = Target(s.imageWidth, s.imageWidthUnit, width);
    const int th = Target(s.imageHeight, s.imageHeightUnit, height);
    if (tw <= 0 || th <= 0) return false;
    if (tw == width && th == height) return false;
    if (s.imageResizeType == ResizeLargeImages && width < tw && height < th) return false;
    newWidth = tw;
    newHeight = th;
    if (s.keepAspectRatio && width > 0 && height > 0) {
        if (width >= height) {
            newHeight = KeepRatio(tw, width, height);
        } else {
            newHeight = th;
            newWidth = KeepRatio(th, height, width);
        }
    }
    return true;
}

uint64_t ResizeBytes(const AppSettings& s, uint64_t width, uint64_t height, uint64_t newWidth, uint64_t newHeight)
{
    const double filter = FilterWidth(s.imageResizeAlgorithm);
    // FreeImage filters the way that makes the smaller picture between its passes.
    const uint64_t between = std::min(newWidth * height, width * newHeight);
    const uint64_t tables = std::max(WeightTableBytes(width, newWidth, filter), WeightTableBytes(height, newHeight, filter));
    return 4 * (Pixels(width, height) + between + Pixels(newWidth, newHeight)) + tables;
}

QString PixelLimitReason(const AppSettings& s, uint64_t width, uint64_t height)
{
    if (Pixels(width, height) <= MaxPixels(s)) return {};
    return QStringLiteral("too large: %1x%2 pixels, more than the %3 of --max-pixels").arg(width).arg(height).arg(MaxPixels(s));
}

QString ResizeLimitReason(const AppSettings& s, uint64_t width, uint64_t height)
{
    int newWidth = 0, newHeight = 0;
    if (width > INT_MAX || height > INT_MAX ||
        !ResizeTarget(s, static_cast<int>(width), static_cast<int>(height), newWidth, newHeight))
        return {};
    const uint64_t w = static_cast<uint64_t>(newWidth), h = static_cast<uint64_t>(newHeight);
    // Past the texture's own limit the resize fails at once (ResizeImage).
    if (TextureTooLarge(w, h)) return {};
    const QString pixels = PixelLimitReason(s, w, h);
    if (!pixels.isEmpty()) return pixels;
    if (s.maxPixels <= 0) return {};
    const uint64_t bytes = ResizeBytes(s, width, height, w, h), allowed = MaxPixels(s) * ResizeBytesPerLimitPixel;
    if (bytes <= allowed) return {};
    return QStringLiteral("too large: the resize to %1x%2 pixels needs about %3, more than the %4 --max-pixels=%5 allows")
        .arg(w)
        .arg(h)
        .arg(SizeText(bytes), SizeText(allowed))
        .arg(MaxPixels(s));
}

QString PictureLimitReason(const AppSettings& s, uint64_t width, uint64_t height)
{
    QString why = PixelLimitReason(s, width, height);
    RotatedSize(s, width, height);
    if (why.isEmpty()) why = PixelLimitReason(s, width, height);
    if (why.isEmpty()) why = ResizeLimitReason(s, width, height);
    return why;
}

uint64_t EstimatedConversionBytes(const AppSettings& s, uint64_t width, uint64_t height)
{
    if (!PictureLimitReason(s, width, height).isEmpty()) return 0;
    uint64_t largest = Pixels(width, height), resize = 0;
    RotatedSize(s, width, height);
    largest = std::max(largest, Pixels(width, height));
    int newWidth = 0, newHeight = 0;
    if (width <= INT_MAX && height <= INT_MAX &&
        ResizeTarget(s, static_cast<int>(width), static_cast<int>(height), newWidth, newHeight)) {
        largest = std::max(largest, Pixels(static_cast<uint64_t>(newWidth), static_cast<uint64_t>(newHeight)));
        resize = ResizeBytes(s, width, height, static_cast<uint64_t>(newWidth), static_cast<uint64_t>(newHeight));
    }
    return std::max(largest * 4 * 3, resize);
}

}  // namespace quorvel
