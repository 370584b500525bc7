#pragma once
// The largest picture a conversion takes on: a limit of pixels ("Max Pixels",
// --max-pixels) on the picture as loaded and after every step that makes a new
// one (rotation, resize; the frame and the watermark keep the size), and on
// the memory of the one step whose memory does not follow its pixels, the
// resize (FreeImage builds a table of filter weights for every column and
// every row it makes). Each is checked before the step allocates anything.

#include "settings/app_settings.h"

#include <QString>
#include <cstdint>

namespace quorvel {

// 16384 x 16384: every texture up to that size converts as before.
inline constexpr int64_t DefaultMaxPixels = int64_t{16384} * 16384;
// A resize may hold this many bytes for each pixel of the limit (4 GiB at the default).
inline constexpr uint64_t ResizeBytesPerLimitPixel = 16;

// The limit a run works to; a setting of 0 or less is no limit of its own
// (the texture's, TextureTooLarge, still holds).
uint64_t MaxPixels(const AppSettings& s);

// The size a resize makes of a picture of width x height, as ResizeImage
// does it; false when the settings leave it as it is.
bool ResizeTarget(const AppSettings& s, int width, int height, int& newWidth, int& newHeight);
// What FreeImage's resize from one size to another holds at its peak: both
// pictures, the one between its two passes and its weight tables.
uint64_t ResizeBytes(const AppSettings& s, uint64_t width, uint64_t height, uint64_t newWidth, uint64_t newHeight);

// Why a picture of this size is refused; empty when it is not.
QString PixelLimitReason(const AppSettings& s, uint64_t width, uint64_t height);
// Why the resize of a picture of this size is refused, by the size it makes
// or its memory; empty when it is not (or there is no resize).
QString ResizeLimitReason(const AppSettings& s, uint64_t width, uint64_t height);
// The whole road of a picture loaded at width x height, rotation then resize:
// the first reason one of its sizes is refused, empty when none is. A
// rotation's canvas counts at its least size (the steps check their own).
QString PictureLimitReason(const AppSettings& s, uint64_t width, uint64_t height);
// The memory the conversion of such a picture holds at its peak, 0 when it is
// refused: three copies of the largest picture on its road (the bitmap,
// DevIL's, the mipmaps and the file), or the resize when that takes more.
uint64_t EstimatedConversionBytes(const AppSettings& s, uint64_t width, uint64_t height);

}  // namespace quorvel
