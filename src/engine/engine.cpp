/*
 * Sends each conversion through one shared table of engine functions, which comes from the module
 * object below or from a caller of UseEngine.
 */
#include "engine/engine.h"

#include "engine/worker.h"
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

int ConvertOneFile(const AppSettings& s, ConversionJob& job)
{
    if (const EngineFunctions* e = Engine()) return e->convertOneFile(s, job);
    // Without a table the job carries the reason and the result is 0, so callers need no check of
    // Engine() first.
    job.failure = QStringLiteral("the conversion engine is unavailable");
    return 0;
}

}  // namespace quorvel
