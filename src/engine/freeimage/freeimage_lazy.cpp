/*
 * Opens FreeImage at most once per process and finds its functions by name. The library handle and
 * the wanted message sink are shared between threads as atomics; a sink chosen before loading
 * starts is handed over once the library opens.
 */
#include "engine/freeimage/freeimage_lazy.h"

#include "platform/modules.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace quorvel {

namespace {

std::once_flag loadOnce;
std::atomic<void*> library{nullptr};
std::atomic<FreeImage_OutputMessageFunction> wantedSink{nullptr};

using SetSink = void(DLL_CALLCONV*)(FreeImage_OutputMessageFunction);

void GiveSink(void* handle, FreeImage_OutputMessageFunction sink)
{
    if (auto set = reinterpret_cast<SetSink>(::dlsym(handle, "FreeImage_SetOutputMessage"))) set(sink);
}

}  // namespace

bool FreeImageAvailable()
{
    std::call_once(loadOnce, [] {
        // The soname FreeImage has had since 3.0; its own look-ups first, as the engine's.
        void* handle = OpenSystemLibrary("libfreeimage.so.3", ModuleLookup::OwnFirst);
        if (handle)
            if (FreeImage_OutputMessageFunction sink = wantedSink.load()) GiveSink(handle, sink);
        library.store(handle);
    });
    // After a failed open the handle stays null and call_once does not run again, so later calls
    // return false without a retry.
    return library.load() != nullptr;
}

void UseFreeImageMessageSink(FreeImage_OutputMessageFunction sink)
{
    wantedSink.store(sink);
    if (void* handle = library.load()) GiveSink(handle, sink);
}

void* FreeImageFunction(const char* name)
{
    // The first lookup triggers the load; a missing library and a missing symbol both give null
    // and end the process below.
    void* function = FreeImageAvailable() ? ::dlsym(library.load(), name) : nullptr;
    if (!function) {
        std::fprintf(stderr, "quorvel: FreeImage has no %s\n", name);
        std::abort();
    }
    return function;
}

}  // namespace quorvel
