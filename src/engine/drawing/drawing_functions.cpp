// The drawing steps as a table: what the module hands to the executable, and
// what programs that link the steps in pass to UseDrawing.

#include "engine/drawing.h"
#include "engine/drawing/frame.h"
#include "engine/drawing/watermark.h"

namespace quorvel {

const DrawingFunctions& BuiltInDrawing()
{
    static const DrawingFunctions functions{
        &LoadWatermarkFont, &WatermarkFontLoaded, &ReleaseWatermarkFont, &DrawFrame, &DrawWatermark,
    };
    return functions;
}

}  // namespace quorvel

extern "C" __attribute__((visibility("default"))) const quorvel::DrawingFunctions* quorvel_drawing_functions()
{
    return &quorvel::BuiltInDrawing();
}
