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

    // Cores free for helpers, shared with other pools (a batch's worker
    // processes, through shared memory): a run takes what it can and gives it
    // back at its end, so pools beside each other never outnumber the cores.
    // Null (the default): every helper joins every run.
    void ShareCores(std::atomic<int>* freeCores) { freeCores_ = freeCores; }

    // One pool for the process: a helper per core beside the caller.
    static WorkPool& Shared();

private:
    void Start();
    void HelperLoop();
    // Takes tasks until none is left.
    void Drain();
    // Helpers this run may have, taken from freeCores_.
    unsigned TakeCores(unsigned wanted);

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
    std::atomic<int>* freeCores_ = nullptr;
    bool stop_ = false;
};

}  // namespace quorvel
