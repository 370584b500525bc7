#pragma once
// The work pool of a fuzz target keeps no helpers: under the fuzzer's tracing
// a run on every core costs more in waking threads than it gains, and one
// thread keeps a run's coverage the same each time. The split into slices
// and bands is still made; the caller works through it alone.

#include "engine/work_pool.h"

#include <atomic>

inline void FuzzOnOneThread()
{
    static std::atomic<int> noCores{0};
    quorvel::WorkPool::Shared().ShareCores(&noCores);
}
