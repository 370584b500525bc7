/*
 * Decodes one PNG held in memory, comparing the edges stated in its header with a cap first.
 */
#include "gui/theme_png.h"

#include "engine/host/worker.h"
#include "gui/png_image.h"

namespace quorvel {

// An edge of exactly maxEdge passes. maxEdge must not be negative, since the cast to uint32_t
// would make it a huge limit.
QImage DecodeThemePng(const QByteArray& bytes, int maxEdge)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const size_t size = static_cast<size_t>(bytes.size());
    uint32_t width = 0;
    uint32_t height = 0;
    // The header alone decides; nothing larger reaches the decoder.
    if (!PngHeaderSize(data, size, width, height) || width > static_cast<uint32_t>(maxEdge) ||
        height > static_cast<uint32_t>(maxEdge))
        return {};
    return DecodePngImage(data, size);
}

}  // namespace quorvel
