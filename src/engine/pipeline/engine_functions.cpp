// The engine as a table: what the module hands to the executable, and what
// programs that link the engine in pass to UseEngine.

#include "engine/host/engine.h"

#include "engine/host/failure_reason.h"
#include "engine/freeimage/freeimage_lazy.h"
#include "engine/png/png_decode.h"

#include <IL/il.h>
#include <IL/ilu.h>

namespace quorvel {

const EngineFunctions& BuiltInEngine()
{
    static const EngineFunctions functions{&EngineConvertOneFile};
    return functions;
}

void StartEngineLibraries()
{
    ilInit();
    iluInit();
    // The decoder's complaint becomes the reason a file failed, on stderr;
    // FreeImage gets it when it is loaded.
    UseFreeImageMessageSink(NoteFreeImageMessage);
    // A later start need not load FreeImage to know our reader gives its pixels.
    RememberReaderCheck(true);
}

}  // namespace quorvel

extern "C" __attribute__((visibility("default"))) const quorvel::EngineFunctions* quorvel_engine_functions()
{
    // Loaded once (Engine), so the libraries start once.
    quorvel::StartEngineLibraries();
    return &quorvel::BuiltInEngine();
}
