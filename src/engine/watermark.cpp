#include "engine/watermark.h"

namespace quorvel {

// Placeholder until the watermark lands: no font loads, no watermark is drawn.
bool LoadWatermarkFont(const AppSettings&) { return false; }
bool WatermarkFontLoaded() { return false; }
void ReleaseWatermarkFont() {}
FIBITMAP* DrawWatermark(FIBITMAP* image, int, int, const AppSettings&, const ConversionJob&) { return image; }

}  // namespace quorvel
