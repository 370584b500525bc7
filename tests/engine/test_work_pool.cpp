#include "engine/host/work_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace quorvel;

namespace {

// Runs `count` tasks and checks that each ran exactly once.
void ExpectEachTaskOnce(WorkPool& pool, size_t count)
{
    std::unique_ptr<std::atomic<int>[]> seen(new std::atomic<int>[count + 1]);
    for (size_t i = 0; i <= count; ++i) seen[i] = 0;
    pool.Run(count, [&](size_t i) { seen[i].fetch_add(1); });
    for (size_t i = 0; i < count; ++i) ASSERT_EQ(seen[i].load(), 1) << "task " << i << " of " << count;
    EXPECT_EQ(seen[count].load(), 0);
}

// A count of free cores, as one process would share them.
struct CountedCores : CoreShare {
    std::atomic<int> free{0};
    unsigned Take(unsigned wanted) override
    {
        int now = free.load();
        for (;;) {
            const unsigned take = now > 0 ? std::min(wanted, static_cast<unsigned>(now)) : 0u;
            if (take == 0 || free.compare_exchange_weak(now, now - static_cast<int>(take))) return take;
        }
    }
    void Give(unsigned count) override { free.fetch_add(static_cast<int>(count)); }
};

}  // namespace

TEST(WorkPool, EveryTaskRunsExactlyOnce)
{
    for (unsigned helpers : {0u, 1u, 3u, 8u}) {
        WorkPool pool(helpers);
        for (size_t count : {size_t{0}, size_t{1}, size_t{2}, size_t{7}, size_t{1000}}) ExpectEachTaskOnce(pool, count);
        // The same pool again and again: no run sees another's tasks.
        for (int round = 0; round < 200; ++round) ExpectEachTaskOnce(pool, 1 + round % 17);
    }
}

TEST(WorkPool, HelpersWorkBesideTheCaller)
{
    WorkPool pool(3);
    std::mutex lock;
    std::condition_variable met;
    std::set<std::thread::id> threads;
    bool together = true;
    // Each task waits until a second thread has taken one: a pool that ran them
    // one after another would never get there.
    pool.Run(4, [&](size_t) {
        std::unique_lock<std::mutex> hold(lock);
        threads.insert(std::this_thread::get_id());
        met.notify_all();
        if (!met.wait_for(hold, std::chrono::seconds(60), [&] { return threads.size() >= 2; })) together = false;
    });
    EXPECT_TRUE(together);
    EXPECT_GE(threads.size(), 2u);
}

TEST(WorkPool, RunsFromSeveralThreadsTakeTurns)
{
    WorkPool pool(4);
    std::atomic<long> total{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < 4; ++c) {
        callers.emplace_back([&] {
            for (int round = 0; round < 50; ++round) {
                std::atomic<long> mine{0};
                pool.Run(100, [&](size_t i) { mine.fetch_add(static_cast<long>(i)); });
                // All of a run's tasks are done when Run returns.
                EXPECT_EQ(mine.load(), 4950);
                total.fetch_add(mine.load());
            }
        });
    }
    for (std::thread& t : callers) t.join();
    EXPECT_EQ(total.load(), 4L * 50 * 4950);
}

TEST(WorkPool, SharedPoolHasAHelperPerCoreBesideTheCaller)
{
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores == 0) GTEST_SKIP() << "the machine does not say how many cores it has";
    EXPECT_EQ(WorkPool::Shared().Helpers(), std::min(cores - 1, 63u));
    ExpectEachTaskOnce(WorkPool::Shared(), 333);
}

TEST(WorkPool, SharedCoresBoundTheHelpersThatJoinAndComeBack)
{
    WorkPool pool(8);
    CountedCores cores;
    std::atomic<int>& freeCores = cores.free;
    freeCores = 2;
    pool.ShareCores(&cores);
    std::mutex lock;
    std::condition_variable met;
    std::set<std::thread::id> threads;
    int inside = 0, most = 0;
    bool gathered = true;
    // Every task waits until three threads have taken one: the caller and the
    // two helpers the free cores allow; never more at once.
    pool.Run(64, [&](size_t) {
        std::unique_lock<std::mutex> hold(lock);
        threads.insert(std::this_thread::get_id());
        most = std::max(most, ++inside);
        met.notify_all();
        if (!met.wait_for(hold, std::chrono::seconds(60), [&] { return threads.size() >= 3; })) gathered = false;
        --inside;
    });
    EXPECT_TRUE(gathered);
    EXPECT_EQ(threads.size(), 3u);
    EXPECT_LE(most, 3);
    EXPECT_EQ(freeCores.load(), 2) << "the cores a run took are given back";

    // No core free: the caller works alone.
    freeCores = 0;
    threads.clear();
    pool.Run(64, [&](size_t) {
        std::lock_guard<std::mutex> hold(lock);
        threads.insert(std::this_thread::get_id());
    });
    EXPECT_EQ(threads, (std::set<std::thread::id>{std::this_thread::get_id()}));
    EXPECT_EQ(freeCores.load(), 0);
    pool.ShareCores(nullptr);
    ExpectEachTaskOnce(pool, 333);
}
