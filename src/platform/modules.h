#pragma once
// Modules the executable loads on first use (the drawing steps, the window face).
// They take every shared record from the executable, so they are found only
// beside it (a build) or in its library folder (an installation).

#include <QString>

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

}  // namespace quorvel
