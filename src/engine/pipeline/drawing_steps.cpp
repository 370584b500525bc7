// The pipeline's way to the drawing steps: it lives with the pipeline, in the
// engine, because a step hands FreeImage bitmaps on.

#include "engine/host/drawing.h"

namespace quorvel {

// A step that cannot run fails the file: a texture without the frame or
// watermark it was asked for is no conversion.
ImagePtr DrawFrameStep(ImagePtr image, int width, int height, const AppSettings& s)
{
    if (const DrawingFunctions* d = Drawing()) return d->drawFrame(std::move(image), width, height, s);
    return nullptr;
}

ImagePtr DrawWatermarkStep(ImagePtr image, int width, int height, const AppSettings& s,
                           const ConversionTask& task, const ConversionResult& result)
{
    if (const DrawingFunctions* d = Drawing()) return d->drawWatermark(std::move(image), width, height, s, task, result);
    return nullptr;
}

}  // namespace quorvel
