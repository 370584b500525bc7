#pragma once
// Text and picture watermarks, and the font the worker draws text with.

#include "engine/conversion_job.h"
#include "settings/app_settings.h"

#include <FreeImage.h>

namespace quorvel {

// Loads the watermark font from "Font", "Font Size", "Font Style" and "Font Effect"
// before a run; false when no installed font answers the face.
bool LoadWatermarkFont(const AppSettings& s);
bool WatermarkFontLoaded();
void ReleaseWatermarkFont();

// width and height are the image size after the resize step.
FIBITMAP* DrawWatermark(FIBITMAP* image, int width, int height, const AppSettings& s, const ConversionJob& job);

}  // namespace quorvel
