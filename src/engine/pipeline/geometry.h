#pragma once
// Rotation, resize and flips. Each takes the image and returns the one to go
// on with, having freed the one it replaces; a missing image passes through unchanged.

#include "engine/freeimage/image_handoff.h"
#include "settings/app_settings.h"

#include "engine/freeimage/freeimage_lazy.h"

namespace quorvel {

ImagePtr RotateImage(ImagePtr image, const AppSettings& s);
ImagePtr ResizeImage(ImagePtr image, int width, int height, const AppSettings& s);
void FlipImage(FIBITMAP* image, const AppSettings& s);

}  // namespace quorvel
