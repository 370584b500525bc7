#pragma once
// Handing drawn pictures to FreeImage: PNG encoded into memory with libpng,
// then read back through a FreeImage memory stream.

#include <FreeImage.h>
#include <QByteArray>
#include <QImage>

namespace quorvel::draw {

// 8-bit RGBA PNG of `image` (alpha kept, not premultiplied); empty on failure.
QByteArray EncodePng(const QImage& image);

// FreeImage_LoadFromMemory as FIF_PNG with flags 0; the stream is closed
// before returning. Null when the data does not decode.
FIBITMAP* LoadPngFromMemory(const QByteArray& png);

// Both steps: a 32-bit FreeImage picture with alpha, or null.
FIBITMAP* ToFreeImage(const QImage& image);

}  // namespace quorvel::draw
