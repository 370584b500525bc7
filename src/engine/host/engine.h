#pragma once
// The engine's calls into FreeImage, DevIL, libsquish and libdeflate. Those
// libraries and the thirty they pull in cost every start several milliseconds,
// and a window start or "-v" needs none of them: they live in a module that
// the executable loads at its first conversion. Programs that link the engine
// in (quorvel-batch, tests, fuzz targets, benchmarks) hand it over with UseEngine.

#include "engine/host/conversion_job.h"
#include "settings/app_settings.h"

namespace quorvel {

struct EngineFunctions {
    int (*convertOneFile)(const AppSettings&, const ConversionTask&, ConversionResult&);
};

// Name of the module's entry point, an extern "C" function returning the table.
inline constexpr const char* EngineEntryPoint = "quorvel_engine_functions";

// The engine itself, for programs that link it in (qv_engine).
const EngineFunctions& BuiltInEngine();
// DevIL's start and FreeImage's message sink, once per process before the
// first file: the module does it as it loads, a program that links the engine
// in calls it itself.
void StartEngineLibraries();

// Uses these functions from now on instead of loading the module.
void UseEngine(const EngineFunctions* functions);
// The functions in use, loading the module beside the executable on first call;
// nullptr when there is none (one line on standard error said why).
const EngineFunctions* Engine();

// ConvertOneFile (worker.h) where the engine is: the whole pipeline of one file.
int EngineConvertOneFile(const AppSettings& s, const ConversionTask& task, ConversionResult& result);

}  // namespace quorvel
