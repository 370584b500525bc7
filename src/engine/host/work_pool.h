#pragma once
// A small pool of helper threads for splitting one piece of work into
// independent tasks: the calling thread works too and returns when every task
// is done.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvel {

// Cores free for helpers, shared with other pools (a batch's worker
// processes): Take gives up to `wanted` of them, Give brings them back.
class CoreShare {
public:
    virtual unsigned Take(unsigned wanted) = 0;
    virtual void Give(unsigned count) = 0;
protected:
    ~CoreShare() = default;
};

class WorkPool {
public:
    // `helpers` threads besides the caller; they start on the first Run that needs them.
    explicit WorkPool(unsigned helpers);
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    // Calls task(i) once for every i in [0, count), spread over the helpers and
    // the caller. Tasks must not call Run. Runs from several threads take turns.
    void Run(size_t count, const std::function<void(size_t)>& task);

    unsigned Helpers() const { return helpers_; }

    // A run takes what it can of the shared cores and gives it back at its
    // end, so pools beside each other never outnumber the cores.
    // Null (the default): every helper joins every run.
    void ShareCores(CoreShare* cores) { cores_ = cores; }

    // One pool for the process: a helper per core beside the caller.
    static WorkPool& Shared();

private:
    void Start();
    void HelperLoop();
    // Takes tasks until none is left.
    void Drain();

    const unsigned helpers_;
    std::mutex runLock_;  // one Run at a time
    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::vector<std::thread> threads_;
    // The current run, all guarded by lock_: Drain takes the next task index
    // under it and runs the task outside it.
    const std::function<void(size_t)>* task_ = nullptr;
    size_t count_ = 0;
    size_t next_ = 0;
    unsigned generation_ = 0;
    unsigned busy_ = 0;  // helpers inside the current run
    unsigned joined_ = 0, allowed_ = 0;  // helpers that joined the current run, and how many may
    CoreShare* cores_ = nullptr;
    bool stop_ = false;
};

}  // namespace quorvel
