#pragma once
// Rotation, resize and flips. Each returns the image to go on with and frees
// the one it replaces; a missing image passes through unchanged.

#include "settings/app_settings.h"

#include <FreeImage.h>

namespace quorvel {

FIBITMAP* RotateImage(FIBITMAP* image, const AppSettings& s);
FIBITMAP* ResizeImage(FIBITMAP* image, int width, int height, const AppSettings& s);
void FlipImage(FIBITMAP* image, const AppSettings& s);

}  // namespace quorvel
