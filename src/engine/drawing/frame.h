#pragma once
// The solid frame along the image's edges.

#include "engine/freeimage/image_handoff.h"
#include "settings/app_settings.h"

#include <FreeImage.h>

namespace quorvel {

// width and height are the image size after the resize step.
ImagePtr DrawFrame(ImagePtr image, int width, int height, const AppSettings& s);

}  // namespace quorvel
