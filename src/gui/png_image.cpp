/*
 * Decodes PNG bytes in two libpng steps, the first reading the header for the size and the second
 * writing the pixels straight into the QImage.
 */
#include "gui/png_image.h"

#include <png.h>

#include <cstring>

namespace quorvel {

QImage DecodePngImage(const unsigned char* data, size_t size)
{
    if (!data || size == 0) return {};
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size)) return {};
    // BGRA in memory is QImage's ARGB32 on a little-endian machine; spell it out for both.
    png.format = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    // Checked before the image is allocated: 4096 a side passes, 4097 does not. Leaving early
    // needs the free, as libpng holds its read state.
    if (png.width == 0 || png.height == 0 || png.width > 4096 || png.height > 4096) {
        png_image_free(&png);
        return {};
    }
    QImage image(static_cast<int>(png.width), static_cast<int>(png.height), QImage::Format_ARGB32);
    if (image.isNull() ||
        !png_image_finish_read(&png, nullptr, image.bits(), static_cast<png_int_32>(image.bytesPerLine()), nullptr)) {
        png_image_free(&png);
        return {};
    }
    return image;
}

}  // namespace quorvel
