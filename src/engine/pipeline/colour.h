#pragma once
// Colour correction, greyscale and threshold. Each takes the image and returns
// the one to go on with, having freed the one it replaces; a missing image passes through unchanged.

#include "engine/freeimage/image_handoff.h"
#include "settings/app_settings.h"

#include "engine/freeimage/freeimage_lazy.h"

namespace quorvel {

ImagePtr AdjustImageColors(ImagePtr image, const AppSettings& s);
ImagePtr GreyscaleImage(ImagePtr image, const AppSettings& s);
ImagePtr ThresholdImage(ImagePtr image, const AppSettings& s);

}  // namespace quorvel
