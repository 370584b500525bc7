#include "engine/host/drawing.h"

#include "platform/modules.h"

namespace quorvel {

namespace {

constinit ModuleOnFirstUse<DrawingFunctions> drawingModule{"libquorvel_draw.so", DrawingEntryPoint};

}  // namespace

void UseDrawing(const DrawingFunctions* functions)
{
    drawingModule.Use(functions);
}

const DrawingFunctions* Drawing()
{
    return drawingModule.Get();
}

bool LoadRunFont(const AppSettings& s)
{
    const DrawingFunctions* d = Drawing();
    return d && d->loadWatermarkFont(s);
}

bool RunFontLoaded()
{
    const DrawingFunctions* d = Drawing();
    return d && d->watermarkFontLoaded();
}

void ReleaseRunFont()
{
    // Nothing to release when nothing was loaded; never load the module for it.
    if (const DrawingFunctions* d = drawingModule.IfInUse()) d->releaseWatermarkFont();
}

}  // namespace quorvel
