// The drawing steps as a table: what the module hands to the executable, and
// what programs that link the steps in pass to UseDrawing.

#include "engine/host/drawing.h"
#include "engine/drawing/frame.h"
#include "engine/drawing/watermark.h"

#include "draw/drawing_thread.h"

namespace quorvel {

namespace {

// Each step runs on a drawing thread (see draw/drawing_thread.h). Without one
// the file is not converted: the image goes and no image comes back.
template <typename Step>
ImagePtr OnDrawingThread(Step step)
{
    ImagePtr result;
    if (draw::RunOnDrawingThread([&] { result = step(); })) return result;
    return nullptr;
}

ImagePtr HostedFrame(ImagePtr image, int width, int height, const AppSettings& s)
{
    return OnDrawingThread([&] { return DrawFrame(std::move(image), width, height, s); });
}

ImagePtr HostedWatermark(ImagePtr image, int width, int height, const AppSettings& s,
                         const ConversionTask& task, const ConversionResult& result)
{
    return OnDrawingThread([&] { return DrawWatermark(std::move(image), width, height, s, task, result); });
}

}  // namespace

const DrawingFunctions& BuiltInDrawing()
{
    static const DrawingFunctions functions{
        &LoadWatermarkFont, &WatermarkFontLoaded, &ReleaseWatermarkFont, &HostedFrame, &HostedWatermark,
    };
    return functions;
}

}  // namespace quorvel

extern "C" __attribute__((visibility("default"))) const quorvel::DrawingFunctions* quorvel_drawing_functions()
{
    return &quorvel::BuiltInDrawing();
}
