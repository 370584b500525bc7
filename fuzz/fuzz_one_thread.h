#pragma once
// The work pool of a fuzz target keeps no helpers: under the fuzzer's tracing
// a run on every core costs more in waking threads than it gains, and one
// thread keeps a run's coverage the same each time. The split into slices
// and bands is still made; the caller works through it alone.

#include "engine/host/work_pool.h"

// A share of cores that never has one to lend.
struct NoCores final : quorvel::CoreShare {
    unsigned Take(unsigned) override { return 0; }
    void Give(unsigned) override {}
};

inline void FuzzOnOneThread()
{
    static NoCores none;
    quorvel::WorkPool::Shared().ShareCores(&none);
}
