/*
 * Three optional steps on a FreeImage bitmap, each switched by its own setting and widening depths
 * it does not work on directly; if widening yields null, the step returns null.
 */
#include "engine/colour.h"

#include "engine/image_handoff.h"

namespace quorvel {

namespace {

}  // namespace

FIBITMAP* AdjustImageColors(FIBITMAP* image, const AppSettings& s)
{
    if (!image || !s.doImageColorCorrection) return image;
    const unsigned bpp = FreeImage_GetBPP(image);
    if (bpp < 8 || bpp > 32) {
        image = WidenTo24Bits(image);
        if (!image) return nullptr;
    }
    // An image the library cannot adjust passes unchanged.
    FreeImage_AdjustColors(image, static_cast<double>(s.imageBrightness),
                           static_cast<double>(s.imageContrast),
                           static_cast<double>(s.imageGamma), s.imageInvert ? TRUE : FALSE);
    // The adjustment works in place, so this is the same bitmap unless it was widened.
    return image;
}

FIBITMAP* GreyscaleImage(FIBITMAP* image, const AppSettings& s)
{
    if (!image || !s.doImageGreyscale) return image;
    if (FreeImage_GetBPP(image) > 32) {
        image = WidenTo24Bits(image);
        if (!image) return nullptr;
    }
    // The conversion creates a second bitmap, so ReplaceImage gets both old and new.
    return ReplaceImage(image, FreeImage_ConvertToGreyscale(image));
}

FIBITMAP* ThresholdImage(FIBITMAP* image, const AppSettings& s)
{
    if (!image || !s.doImageThreshold) return image;
    if (FreeImage_GetBPP(image) > 32) {
        image = WidenTo24Bits(image);
        if (!image) return nullptr;
    }
    // Only the low eight bits of the threshold count: 300 acts as 44.
    return ReplaceImage(image, FreeImage_Threshold(image, static_cast<BYTE>(s.imageThreshold & 0xFF)));
}

}  // namespace quorvel
