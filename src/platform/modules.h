#pragma once
// Modules the executable loads on first use (the drawing steps, the window face).
// They take every shared record from the executable, so they are found only
// beside it (a build) or in its library folder (an installation).

#include <QString>

namespace quorvel {

// The entry point `entry` of the module `fileName`, loaded once and kept for the
// life of the process. nullptr after one line on standard error that says why.
void* LoadModuleEntry(const QString& fileName, const char* entry);

}  // namespace quorvel
