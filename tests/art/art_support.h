/*
 * Turns PNG bytes into plain RGBA pixels and measures them, so that the artwork tests can tell a
 * real drawing from an empty canvas. DecodePng reports failure through ok and error in its result,
 * so callers check ok before they trust the size or pixels. The two key lists drive the loops of
 * those tests and have to match the names in the artwork.
 */
#pragma once
// Decoding PNG bytes for the artwork tests (libpng's simplified API).

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorvel::test {

struct Rgba {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // RGBA, row after row
    bool ok = false;
    std::string error;

    // Alpha is every fourth byte, starting at index 3. Half opaque, 128 of 255, already counts.
    int OpaquePixels() const
    {
        int n = 0;
        for (std::size_t i = 3; i < pixels.size(); i += 4) n += pixels[i] >= 128;
        return n;
    }
    // Distinct colours among the pixels that are mostly opaque.
    int Colours() const
    {
        std::vector<std::uint32_t> seen;
        for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
            if (pixels[i + 3] < 128) continue;
            // Alpha is left out, so the same red, green and blue at alpha 200 and 255 is one
            // colour.
            const std::uint32_t c = pixels[i] << 16 | pixels[i + 1] << 8 | pixels[i + 2];
            bool known = false;
            // A plain search through the colours found so far, so the cost grows with pixels times
            // colours. That suits small icons.
            for (std::uint32_t s : seen) known = known || s == c;
            if (!known) seen.push_back(c);
        }
        return static_cast<int>(seen.size());
    }
};

inline Rgba DecodePng(const void* data, std::size_t size)
{
    Rgba out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        out.error = image.message;
        return out;
    }
    // Set before PNG_IMAGE_SIZE, which works out the buffer size from the format. RGBA gives width
    // * height * 4 bytes whatever the file itself stores.
    image.format = PNG_FORMAT_RGBA;
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        out.error = image.message;
        png_image_free(&image);
        return out;
    }
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.ok = true;
    return out;
}

// The image keys of the three registries, in their order.
inline const std::vector<std::string>& ImageKeys()
{
    static const std::vector<std::string> keys = {
        "Convert", "InFiles", "InFolder", "New", "Add", "OutFolder", "OutFormat", "FavFolder",
        "ImportFiles", "ExportFiles", "Exit", "Copy", "Delete", "SelectAll", "Error", "Preferences",
        "CustomConverter", "Help", "Email", "Web", "Updates", "About"};
    return keys;
}
inline const std::vector<std::string>& ButtonKeys()
{
    static const std::vector<std::string> keys = {"Convert", "InFiles", "InFolder"};
    return keys;
}

}  // namespace quorvel::test
