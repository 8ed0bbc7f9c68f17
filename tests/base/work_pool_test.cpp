// WorkPool: every job runs once on a thread of the pool, no more threads start than jobs need,
// post() holds back while the queue is full, and what the jobs wrote is visible after wait().
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <set>
#include <vector>

#include "base/work_pool.h"

namespace launcher {
namespace {

TEST(WorkPool, RunsEveryJobOnceOnThreadsOfItsOwn) {
    struct Case {
        std::size_t threads;
        std::size_t queued;
        int jobs;
    };
    for (Case c : {Case{1, 1, 200}, Case{3, 2, 2000}, Case{8, 16, 5000}}) {
        SCOPED_TRACE(c.threads);
        std::vector<int> runs(static_cast<std::size_t>(c.jobs), 0);  // each written by one job
        std::mutex mutex;
        std::set<std::size_t> threadsSeen;
        std::atomic<int> waiting{0};
        std::atomic<int> mostWaiting{0};
        {
            WorkPool pool(c.threads, c.queued);
            for (int i = 0; i < c.jobs; ++i) {
                const int nowWaiting = ++waiting;
                int most = mostWaiting.load();
                while (nowWaiting > most && !mostWaiting.compare_exchange_weak(most, nowWaiting)) {
                }
                pool.post([&, i](std::size_t thread) {
                    --waiting;
                    ++runs[static_cast<std::size_t>(i)];
                    std::lock_guard lock(mutex);
                    threadsSeen.insert(thread);
                });
            }
            pool.wait();
            for (int count : runs)
                ASSERT_EQ(count, 1);
            // Still usable after a wait.
            pool.post([&](std::size_t) { runs[0] = -1; });
            pool.wait();
            EXPECT_EQ(runs[0], -1);
        }
        EXPECT_LE(threadsSeen.size(), c.threads);
        EXPECT_LT(*threadsSeen.rbegin(), c.threads);
        // A job counts as waiting from just before its post() until it starts: at most the
        // queue's size, the one being posted and one just taken by each thread.
        EXPECT_LE(mostWaiting.load(), static_cast<int>(c.queued + c.threads) + 1);
    }
}

TEST(WorkPool, StartsNoMoreThreadsThanItsJobsNeed) {
    std::mutex mutex;
    std::set<std::size_t> threadsSeen;
    {
        WorkPool pool(8, 16);
        pool.post([&](std::size_t thread) {
            std::lock_guard lock(mutex);
            threadsSeen.insert(thread);
        });
        pool.wait();
        pool.post([&](std::size_t thread) {
            std::lock_guard lock(mutex);
            threadsSeen.insert(thread);
        });
    }  // the destructor runs the job posted last
    EXPECT_EQ(threadsSeen, std::set<std::size_t>{0});
}

}  // namespace
}  // namespace launcher
