#pragma once
// The steps that draw (frame, watermark, the watermark font) need QtGui, which
// costs a plain conversion several milliseconds of start-up. They live in a
// module that the executable loads on first use; programs that link them in
// (tests, the fuzz target) hand them over with UseDrawing.

#include "engine/host/conversion_job.h"
#include "engine/freeimage/image_handoff.h"
#include "settings/app_settings.h"

#include "engine/freeimage/freeimage_lazy.h"

namespace quorvel {

struct DrawingFunctions {
    bool (*loadWatermarkFont)(const AppSettings&);
    bool (*watermarkFontLoaded)();
    void (*releaseWatermarkFont)();
    ImagePtr (*drawFrame)(ImagePtr, int, int, const AppSettings&);
    ImagePtr (*drawWatermark)(ImagePtr, int, int, const AppSettings&, const ConversionTask&, const ConversionResult&);
};

// Name of the module's entry point, an extern "C" function returning the table.
inline constexpr const char* DrawingEntryPoint = "quorvel_drawing_functions";

// The steps themselves, for programs that link them in (qv_engine_draw).
const DrawingFunctions& BuiltInDrawing();

// Uses these functions from now on instead of loading the module.
void UseDrawing(const DrawingFunctions* functions);
// The functions in use, loading the module beside the executable on first call;
// nullptr when there is none.
const DrawingFunctions* Drawing();

// The pipeline's and the driver's way in. Without the module no font loads,
// and frame and watermark fail the file (they return no image).
bool LoadRunFont(const AppSettings& s);
bool RunFontLoaded();
void ReleaseRunFont();
ImagePtr DrawFrameStep(ImagePtr image, int width, int height, const AppSettings& s);
ImagePtr DrawWatermarkStep(ImagePtr image, int width, int height, const AppSettings& s,
                           const ConversionTask& task, const ConversionResult& result);

}  // namespace quorvel
