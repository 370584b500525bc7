/*
 * Spreads the tasks of one Run over helper threads and the caller. Run publishes the task and its
 * count under lock_, raises the generation and wakes helpers; they and the caller then take
 * indexes in Drain until none is left. Run returns once no helper is busy, because the task
 * belongs to its caller.
 */
#include "engine/host/work_pool.h"

#include <algorithm>

namespace quorvel {

WorkPool::WorkPool(unsigned helpers) : helpers_(helpers) {}

WorkPool::~WorkPool()
{
    {
        // Set under the lock, so a helper about to sleep cannot miss it.
        std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

WorkPool& WorkPool::Shared()
{
    // hardware_concurrency may say 0 when it cannot tell: then the caller works alone.
    static WorkPool pool(std::min(std::max(std::thread::hardware_concurrency(), 1u) - 1, 63u));
    return pool;
}

void WorkPool::Start()
{
    threads_.reserve(helpers_);
    for (unsigned i = 0; i < helpers_; ++i) threads_.emplace_back([this] { HelperLoop(); });
}

void WorkPool::Drain()
{
    std::unique_lock<std::mutex> hold(lock_);
    while (next_ < count_) {
        const size_t i = next_++;
        const std::function<void(size_t)>& task = *task_;
        hold.unlock();
        task(i);
        hold.lock();
    }
}

void WorkPool::HelperLoop()
{
    // The first Run makes the generation 1, so a helper that starts after the wake-up call still
    // sees a run to join.
    unsigned seen = 0;
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        wake_.wait(hold, [&] { return stop_ || generation_ != seen; });
        if (stop_) return;
        seen = generation_;
        // A helper that wakes after the run has ended, or finds the run's
        // share of cores taken, waits again.
        if (!task_ || joined_ >= allowed_) continue;
        ++joined_;
        ++busy_;
        hold.unlock();
        Drain();
        hold.lock();
        if (--busy_ == 0) idle_.notify_all();
    }
}

void WorkPool::Run(size_t count, const std::function<void(size_t)>& task)
{
    if (count == 0) return;
    std::lock_guard<std::mutex> turn(runLock_);
    // The caller takes a share too: 4 tasks with 8 helpers want only 3 of them.
    const unsigned wanted = helpers_ == 0 || count == 1 ? 0u : static_cast<unsigned>(std::min<size_t>(helpers_, count - 1));
    const unsigned allowed = cores_ && wanted > 0 ? cores_->Take(wanted) : wanted;
    // Without helpers the tasks run here in order, and there are no cores to give back.
    if (allowed == 0) {
        for (size_t i = 0; i < count; ++i) task(i);
        return;
    }
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (threads_.empty()) Start();
        task_ = &task;
        count_ = count;
        next_ = 0;
        joined_ = 0;
        allowed_ = allowed;
        ++generation_;
    }
    if (allowed == helpers_) wake_.notify_all();
    else for (unsigned i = 0; i < allowed; ++i) wake_.notify_one();
    Drain();
    // Every task is taken; wait for the helpers still finishing theirs.
    std::unique_lock<std::mutex> hold(lock_);
    idle_.wait(hold, [&] { return busy_ == 0; });
    // A helper that wakes late finds no task and goes back to waiting.
    task_ = nullptr;
    count_ = 0;
    next_ = 0;
    allowed_ = 0;
    hold.unlock();
    if (cores_) cores_->Give(allowed);
}

}  // namespace quorvel
