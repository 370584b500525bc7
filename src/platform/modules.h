#pragma once
// Modules the executable loads on first use (the engine, the drawing steps,
// the window face).
// They take every shared record from the executable, so they are found only
// beside it (a build) or in its library folder (an installation).

#include <QString>

#include <atomic>
#include <mutex>

namespace quorvel {

// Where the libraries a module brings look up the symbols they need. By
// default in everything the program had loaded before them first: with Qt
// that is some seventeen libraries that each look-up passes in vain. The
// engine's thirty libraries make about 8,500 look-ups as they load, most of
// them of their own symbols; taking their own first (RTLD_DEEPBIND) makes a
// 64x64 conversion about a tenth quicker (1.3 ms). The records still come
// from the program, which alone defines them; what the module and the
// program both carry is inline code of the headers. With a library preloaded
// the default order stays, so that it still stands in for every object.
enum class ModuleLookup { ProgramFirst, OwnFirst };

// The entry point `entry` of the module `fileName`, loaded once and kept for the
// life of the process. nullptr after one line on standard error that says why.
void* LoadModuleEntry(const QString& fileName, const char* entry, ModuleLookup lookup = ModuleLookup::ProgramFirst);

// A library of the system by its soname, as the loader finds it, kept for the
// life of the process; nullptr after one line on standard error that says why.
void* OpenSystemLibrary(const char* soname, ModuleLookup lookup);

// A module's table of functions, loaded on first use and kept for the life of
// the process. The module's entry point is an extern "C" function without
// arguments that returns the table. Any thread may ask; the module is looked
// for once, and a module missing or refused costs one line on standard error.
class ModuleSlot {
public:
    constexpr ModuleSlot(const char* fileName, const char* entry, ModuleLookup lookup)
        : fileName_(fileName), entry_(entry), lookup_(lookup) {}
    ModuleSlot(const ModuleSlot&) = delete;
    ModuleSlot& operator=(const ModuleSlot&) = delete;

    // This table from now on instead of the module's (programs that link the
    // module's code in); nullptr forgets it.
    void Use(const void* table) { chosen_.store(table); }
    // The table in use, loading the module on the first call; nullptr when
    // there is none.
    const void* Get();
    // The table in use, never loading the module for it.
    const void* IfInUse() const { return chosen_.load(); }

private:
    const char* fileName_;
    const char* entry_;
    ModuleLookup lookup_;
    std::atomic<const void*> chosen_{nullptr};
    std::once_flag loadOnce_;
};

template <typename Table>
class ModuleOnFirstUse {
public:
    constexpr ModuleOnFirstUse(const char* fileName, const char* entry,
                               ModuleLookup lookup = ModuleLookup::ProgramFirst)
        : slot_(fileName, entry, lookup) {}

    void Use(const Table* table) { slot_.Use(table); }
    const Table* Get() { return static_cast<const Table*>(slot_.Get()); }
    const Table* IfInUse() const { return static_cast<const Table*>(slot_.IfInUse()); }

private:
    ModuleSlot slot_;
};

}  // namespace quorvel
