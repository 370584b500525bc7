/*
 * Sends a conversion through a table of functions that is either handed over with UseEngine or
 * fetched by the module holder when first asked for.
 */
#include "engine/host/engine.h"

#include "engine/host/worker.h"
#include "platform/modules.h"

namespace quorvel {

namespace {

constinit ModuleOnFirstUse<EngineFunctions> engineModule{"libquorvel_engine.so", EngineEntryPoint,
                                                         ModuleLookup::OwnFirst};

}  // namespace

void UseEngine(const EngineFunctions* functions)
{
    engineModule.Use(functions);
}

const EngineFunctions* Engine()
{
    return engineModule.Get();
}

int ConvertOneFile(const AppSettings& s, const ConversionTask& task, ConversionResult& result)
{
    if (const EngineFunctions* e = Engine()) return e->convertOneFile(s, task, result);
    // Overwrites whatever the caller's record held, so the run's depth survives CarryToNextFile
    // and the zero width keeps the previous size.
    result = StartingResult(task);
    result.failure = QStringLiteral("the conversion engine is unavailable");
    return 0;
}

}  // namespace quorvel
