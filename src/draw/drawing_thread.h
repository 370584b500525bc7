#pragma once
// Where the drawing runs. Qt's raster engine splits large fills across its
// global thread pool and waits for every part; a part whose thread cannot
// start (a process or memory limit) is lost, and the wait never ends. On a
// thread of that pool the engine fills in line, so the drawing is handed to
// one, and a pool thread that fails to start is seen at once.

#include <functional>

namespace quorvel::draw {

// Runs `work` to its end on a thread of Qt's global pool (at once when called
// on one); what it throws is thrown here. False, without running it, when no
// pool thread could be had; from then on every call is false.
bool RunOnDrawingThread(const std::function<void()>& work);

// True once a pool thread failed to start. The pool then counts a thread that
// never ran, and waiting for the pool to empty (as QCoreApplication's
// destructor does) would never end.
bool DrawingThreadsFailed();

}  // namespace quorvel::draw
