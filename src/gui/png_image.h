#pragma once
// PNG bytes into an image, with libpng: the built-in artwork and theme entries.

#include <QImage>
#include <cstddef>

namespace quorvel {

// ARGB32; a null image when the bytes are not a PNG libpng can read.
QImage DecodePngImage(const unsigned char* data, size_t size);

}  // namespace quorvel
