#include "gui/theme_png.h"

#include <png.h>

namespace quorvel {

QImage DecodeThemePng(const QByteArray& bytes, int maxEdge)
{
    if (bytes.isEmpty()) return {};
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.constData(), static_cast<size_t>(bytes.size())))
        return {};
    if (image.width == 0 || image.height == 0 || image.width > static_cast<png_uint_32>(maxEdge) ||
        image.height > static_cast<png_uint_32>(maxEdge)) {
        png_image_free(&image);
        return {};
    }
    image.format = PNG_FORMAT_RGBA;
    QImage out(static_cast<int>(image.width), static_cast<int>(image.height), QImage::Format_RGBA8888);
    if (out.isNull()) { png_image_free(&image); return {}; }
    if (!png_image_finish_read(&image, nullptr, out.bits(), static_cast<png_int_32>(out.bytesPerLine()), nullptr)) {
        png_image_free(&image);
        return {};
    }
    return out.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace quorvel
