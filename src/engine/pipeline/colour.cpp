/*
 * Three optional colour steps, each taking ownership of an image and returning the one to carry on
 * with. A null image or a switched-off step comes straight back, so calls can be chained without
 * checks between them.
 */
#include "engine/pipeline/colour.h"

#include "engine/freeimage/image_handoff.h"

namespace quorvel {

ImagePtr AdjustImageColors(ImagePtr image, const AppSettings& s)
{
    if (!image || !s.doImageColorCorrection) return image;
    const unsigned bpp = FreeImage_GetBPP(image.get());
    // Palettes under 8 bits and deep formats such as 48-bit RGB drop to 24 bits; a 32-bit image
    // skips this and keeps its alpha.
    if (bpp < 8 || bpp > 32) {
        image = WidenTo24Bits(std::move(image));
        if (!image) return nullptr;
    }
    // An image the library cannot adjust passes unchanged.
    FreeImage_AdjustColors(image.get(), static_cast<double>(s.imageBrightness),
                           static_cast<double>(s.imageContrast),
                           static_cast<double>(s.imageGamma), s.imageInvert ? TRUE : FALSE);
    return image;
}

ImagePtr GreyscaleImage(ImagePtr image, const AppSettings& s)
{
    if (!image || !s.doImageGreyscale) return image;
    if (FreeImage_GetBPP(image.get()) > 32) {
        image = WidenTo24Bits(std::move(image));
        if (!image) return nullptr;
    }
    ReplaceImage(image, FreeImage_ConvertToGreyscale(image.get()));
    return image;
}

ImagePtr ThresholdImage(ImagePtr image, const AppSettings& s)
{
    if (!image || !s.doImageThreshold) return image;
    if (FreeImage_GetBPP(image.get()) > 32) {
        image = WidenTo24Bits(std::move(image));
        if (!image) return nullptr;
    }
    // Only the low byte of the setting counts: 256 acts as 0, 300 as 44. The result has 1 bit a
    // pixel.
    ReplaceImage(image, FreeImage_Threshold(image.get(), static_cast<BYTE>(s.imageThreshold & 0xFF)));
    return image;
}

}  // namespace quorvel
