#include "engine/host/engine.h"

#include "engine/host/worker.h"
#include "platform/modules.h"

#include <atomic>
#include <mutex>

namespace quorvel {

namespace {

std::atomic<const EngineFunctions*> chosen{nullptr};
std::once_flag loadOnce;

const EngineFunctions* LoadModule()
{
    using Entry = const EngineFunctions* (*)();
    auto entry = reinterpret_cast<Entry>(
        LoadModuleEntry(QStringLiteral("libquorvel_engine.so"), EngineEntryPoint, ModuleLookup::OwnFirst));
    return entry ? entry() : nullptr;
}

}  // namespace

void UseEngine(const EngineFunctions* functions)
{
    chosen.store(functions);
}

const EngineFunctions* Engine()
{
    if (const EngineFunctions* f = chosen.load()) return f;
    // The module stays loaded for the life of the process.
    std::call_once(loadOnce, [] {
        const EngineFunctions* loaded = LoadModule();
        const EngineFunctions* none = nullptr;
        chosen.compare_exchange_strong(none, loaded);
    });
    return chosen.load();
}

int ConvertOneFile(const AppSettings& s, const ConversionTask& task, ConversionResult& result)
{
    if (const EngineFunctions* e = Engine()) return e->convertOneFile(s, task, result);
    result = StartingResult(task);
    result.failure = QStringLiteral("the conversion engine is unavailable");
    return 0;
}

}  // namespace quorvel
