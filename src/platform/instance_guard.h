#pragma once
// The single-instance guard: an exclusive lock on "<name>.lock" in the runtime folder.

#include <QString>

namespace quorvel {

// True when this process now holds the guard (kept until the process ends);
// false when another process holds it.
bool AcquireSingleInstance(const QString& name);

}  // namespace quorvel
