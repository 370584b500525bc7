#pragma once
// Text and picture watermarks, and the font the worker draws text with.

#include "engine/host/conversion_job.h"
#include "engine/freeimage/image_handoff.h"
#include "settings/app_settings.h"

#include <FreeImage.h>
#include <QPoint>
#include <QString>

namespace quorvel {

// Loads the watermark font from "Font", "Font Size", "Font Style" and "Font Effect"
// before a run; false when no installed font answers the face. Call it on the main
// thread: without a QGuiApplication it starts one on the "offscreen" platform.
bool LoadWatermarkFont(const AppSettings& s);
bool WatermarkFontLoaded();
// Frees the font, and the QGuiApplication when LoadWatermarkFont started it.
// Call it on the main thread once the worker has ended.
void ReleaseWatermarkFont();

// width and height are the image size after the resize step.
ImagePtr DrawWatermark(ImagePtr image, int width, int height, const AppSettings& s,
                       const ConversionTask& task, const ConversionResult& result);

// "Text" with the name macros replaced by the file's values; literal text keeps its case.
QString ExpandWatermarkText(const AppSettings& s, const ConversionTask& task, const ConversionResult& result);
// 32-bit pictures with alpha, or null. The text needs the loaded watermark font.
FIBITMAP* RenderTextWatermark(const AppSettings& s, const ConversionTask& task, const ConversionResult& result);
FIBITMAP* RenderPictureWatermark(const AppSettings& s);
// Top-left corner of a wmWidth x wmHeight watermark on a width x height image,
// from the position, offsets and boundary of the active watermark kind.
QPoint PlaceWatermark(int width, int height, int wmWidth, int wmHeight, const AppSettings& s);

}  // namespace quorvel
