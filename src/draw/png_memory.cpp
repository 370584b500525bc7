/*
 * Turns a QImage into a FreeImage bitmap by way of a PNG held in memory. libpng hands its output
 * piece by piece to a callback that grows a byte array, and FreeImage then decodes that array.
 * Encoding failures travel on as an empty array, which the loader turns into null.
 */
#include "draw/png_memory.h"

#include <png.h>

#include <csetjmp>

namespace quorvel::draw {

namespace {

void AppendToBuffer(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<QByteArray*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
}

// Must exist though it does nothing: given a null flush function, libpng falls back to its stdio
// one, which takes the io pointer for a FILE.
void NoFlush(png_structp) {}

void QuietWarning(png_structp, png_const_charp) {}

}  // namespace

QByteArray EncodePng(const QImage& image)
{
    if (image.isNull()) return {};
    // Byte order R, G, B, A on every host, which is what libpng writes.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull()) return {};

    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, QuietWarning);
    if (!png) return {};
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return {};
    }
    // No error handler was given, so libpng reports a failure in the calls below by jumping back
    // here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendToBuffer, NoFlush);
    // The picture lives only until FreeImage has read it: speed over size.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, static_cast<png_uint_32>(rgba.width()), static_cast<png_uint_32>(rgba.height()), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int row = 0; row < rgba.height(); ++row) {
        png_write_row(png, const_cast<png_bytep>(rgba.constScanLine(row)));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The caller owns the returned bitmap and releases it with FreeImage_Unload; it does not depend on
// the closed stream.
FIBITMAP* LoadPngFromMemory(const QByteArray& png)
{
    if (png.isEmpty()) return nullptr;
    // FreeImage only reads the bytes; the stream wants a non-const pointer.
    FIMEMORY* stream = FreeImage_OpenMemory(reinterpret_cast<BYTE*>(const_cast<char*>(png.constData())),
                                            static_cast<DWORD>(png.size()));
    if (!stream) return nullptr;
    FIBITMAP* picture = FreeImage_LoadFromMemory(FIF_PNG, stream, PNG_DEFAULT);
    FreeImage_CloseMemory(stream);
    return picture;
}

FIBITMAP* ToFreeImage(const QImage& image)
{
    return LoadPngFromMemory(EncodePng(image));
}

}  // namespace quorvel::draw
