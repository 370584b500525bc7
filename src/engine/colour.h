#pragma once
// Colour correction, greyscale and threshold. Each returns the image to go on
// with and frees the one it replaces; a missing image passes through unchanged.

#include "settings/app_settings.h"

#include <FreeImage.h>

namespace quorvel {

FIBITMAP* AdjustImageColors(FIBITMAP* image, const AppSettings& s);
FIBITMAP* GreyscaleImage(FIBITMAP* image, const AppSettings& s);
FIBITMAP* ThresholdImage(FIBITMAP* image, const AppSettings& s);

}  // namespace quorvel
