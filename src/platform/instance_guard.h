#pragma once
// The single-instance guard: an exclusive lock on "<name>.lock" in the runtime folder.
//
// The folder is $XDG_RUNTIME_DIR when it is a private folder of ours; else a
// private folder "quorvel-<uid>" of ours under $TMPDIR (absolute) or /tmp;
// else there is no guard. Only a lock that another process holds stops a start.

#include <QString>

namespace quorvel {

enum class GuardWait { No, Yes };
// Exclusive: one holder at a time (the console and the window). Shared: any
// number of holders at once, none while an exclusive one holds it (batches).
enum class GuardShare { Exclusive, Shared };

// True when this process may go on: it now holds the guard (kept until the
// process ends), or no usable place for the lock exists. False only when
// another process holds it (with GuardWait::Yes: never; it waits its turn).
bool AcquireSingleInstance(const QString& name, GuardWait wait = GuardWait::No,
                           GuardShare share = GuardShare::Exclusive);

}  // namespace quorvel
