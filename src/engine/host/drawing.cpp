#include "engine/host/drawing.h"

#include "platform/modules.h"

#include <atomic>
#include <mutex>

namespace quorvel {

namespace {

std::atomic<const DrawingFunctions*> chosen{nullptr};
std::once_flag loadOnce;

const DrawingFunctions* LoadModule()
{
    using Entry = const DrawingFunctions* (*)();
    auto entry = reinterpret_cast<Entry>(LoadModuleEntry(QStringLiteral("libquorvel_draw.so"), DrawingEntryPoint));
    return entry ? entry() : nullptr;
}

}  // namespace

void UseDrawing(const DrawingFunctions* functions)
{
    chosen.store(functions);
}

const DrawingFunctions* Drawing()
{
    if (const DrawingFunctions* f = chosen.load()) return f;
    // The module stays loaded for the life of the process.
    std::call_once(loadOnce, [] {
        const DrawingFunctions* loaded = LoadModule();
        const DrawingFunctions* none = nullptr;
        chosen.compare_exchange_strong(none, loaded);
    });
    return chosen.load();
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
    if (const DrawingFunctions* d = chosen.load()) d->releaseWatermarkFont();
}

}  // namespace quorvel
