#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "account/account_box.h"
#include "base/task_worker.h"

namespace launcher {
namespace {

using namespace std::chrono_literals;

// Waits (up to a minute) until the worker has no queued or running job left.
void waitForJobs(TaskWorker& worker, std::size_t expectedCompletions) {
    auto deadline = std::chrono::steady_clock::now() + 60s;
    std::size_t ran = 0;
    // busy() stays true while completions wait, so count them through frames instead.
    while (ran < expectedCompletions && std::chrono::steady_clock::now() < deadline) {
        worker.beginFrame();
        ran += worker.runCompletions();
        if (ran < expectedCompletions) std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(ran, expectedCompletions);
}

TEST(TaskWorker, JobsAndCompletionsRunInPostingOrder) {
    TaskWorker worker;
    std::vector<int> jobOrder;  // written only by the worker thread
    std::vector<int> completionOrder;
    for (int i = 0; i < 200; ++i) {
        worker.post([i, &jobOrder, &completionOrder]() -> Completion {
            jobOrder.push_back(i);
            return [i, &completionOrder] { completionOrder.push_back(i); };
        });
    }
    waitForJobs(worker, 200);
    EXPECT_FALSE(worker.busy());
    ASSERT_EQ(completionOrder.size(), 200u);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(jobOrder[i], i);
        EXPECT_EQ(completionOrder[i], i);
    }
}

TEST(TaskWorker, EmptyCompletionsCountButDoNothing) {
    TaskWorker worker;
    worker.post([]() -> Completion { return {}; });
    worker.post(Job{});
    waitForJobs(worker, 2);
    EXPECT_FALSE(worker.busy());
}

// A worker publishes a job's completion before it takes the next job, so once a marker job
// posted behind it has started, the completion is queued.
void waitUntilPublished(TaskWorker& worker) {
    auto started = std::make_shared<std::promise<void>>();
    worker.post([started]() -> Completion {
        started->set_value();
        return {};
    });
    started->get_future().wait();
}

TEST(TaskWorker, CompletionNeverRunsInTheFrameItsJobFinished) {
    TaskWorker worker;
    bool ran = false;
    worker.beginFrame();  // frame N begins
    worker.post([&ran]() -> Completion { return [&ran] { ran = true; }; });
    waitUntilPublished(worker);
    // Still frame N, however often it looks: the completion waits for the next frame.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(worker.runCompletions(), 0u);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(worker.busy());
    worker.beginFrame();  // frame N+1
    EXPECT_GE(worker.runCompletions(), 1u);
    EXPECT_TRUE(ran);
}

TEST(TaskWorker, WorkersRunCompletionsInFixedOrder) {
    AppWorkers workers;
    std::vector<std::string> order;
    auto job = [&order](std::string name) {
        return [&order, name]() -> Completion { return [&order, name] { order.push_back(name); }; };
    };
    // Posted in the opposite order, and two each to show the order inside one worker.
    workers.installs.post(job("installs1"));
    workers.signIn.post(job("signIn1"));
    workers.general.post(job("general1"));
    workers.installs.post(job("installs2"));
    workers.signIn.post(job("signIn2"));
    workers.general.post(job("general2"));
    waitUntilPublished(workers.installs);
    waitUntilPublished(workers.signIn);
    waitUntilPublished(workers.general);
    workers.beginFrame();
    EXPECT_GE(workers.runCompletions(), 6u);
    EXPECT_EQ(order, (std::vector<std::string>{"general1", "general2", "signIn1", "signIn2",
                                               "installs1", "installs2"}));
}

TEST(TaskWorker, CancelFlagStopsALongJob) {
    TaskWorker worker;
    CancelFlag cancel = makeCancelFlag();
    std::promise<void> started;
    bool cancelledSeen = false;
    worker.post([cancel, &started]() -> Completion {
        started.set_value();
        while (!isCancelled(cancel))
            std::this_thread::sleep_for(1ms);
        return nullptr;
    });
    // A second job with its own flag is not affected by the first one's.
    CancelFlag other = makeCancelFlag();
    worker.post([other, &cancelledSeen]() -> Completion {
        bool seen = isCancelled(other);
        return [seen, &cancelledSeen] { cancelledSeen = seen; };
    });
    started.get_future().wait();
    EXPECT_TRUE(worker.busy());
    EXPECT_FALSE(raiseCancel(cancel));
    EXPECT_TRUE(raiseCancel(cancel));  // already raised
    EXPECT_FALSE(raiseCancel(nullptr));
    EXPECT_FALSE(isCancelled(nullptr));
    waitForJobs(worker, 2);
    EXPECT_FALSE(cancelledSeen);
    EXPECT_FALSE(worker.busy());
}

TEST(TaskWorker, StopWaitsForTheRunningJobAndDropsItsCompletion) {
    std::atomic<bool> jobReturned{false};
    std::atomic<bool> queuedJobRan{false};
    bool completionRan = false;
    std::promise<void> started;
    auto captured = std::make_shared<int>(7);  // shows that dropped jobs free their captures
    std::weak_ptr<int> watch = captured;
    {
        TaskWorker worker;
        worker.post([&]() -> Completion {
            started.set_value();
            std::this_thread::sleep_for(200ms);
            jobReturned = true;
            return [&completionRan] { completionRan = true; };
        });
        worker.post([&queuedJobRan, captured]() -> Completion {
            queuedJobRan = true;
            return {};
        });
        captured.reset();
        started.get_future().wait();
        worker.stop();
        EXPECT_TRUE(jobReturned.load());
        EXPECT_TRUE(watch.expired());
        EXPECT_FALSE(worker.busy());
        worker.beginFrame();
        EXPECT_EQ(worker.runCompletions(), 0u);
        worker.post([&queuedJobRan]() -> Completion {
            queuedJobRan = true;
            return {};
        });
        EXPECT_FALSE(worker.busy());
    }  // the destructor's second stop is harmless
    EXPECT_FALSE(queuedJobRan.load());
    EXPECT_FALSE(completionRan);
}

TEST(TaskWorker, DestroyingAppWorkersLetsRunningJobsFinish) {
    std::vector<std::string> finished;
    std::mutex mutex;
    std::atomic<int> started{0};
    {
        AppWorkers workers;
        auto job = [&](std::string name) {
            return [&, name]() -> Completion {
                ++started;
                std::this_thread::sleep_for(50ms);
                std::lock_guard lock(mutex);
                finished.push_back(name);
                return {};
            };
        };
        workers.general.post(job("general"));
        workers.installs.post(job("installs"));
        workers.signIn.post(job("signIn"));
        // Every job must be running, not just queued, when the workers are destroyed; thread
        // start-up can take longer than a fixed pause (under Wine it often does).
        while (started.load() < 3)
            std::this_thread::sleep_for(1ms);
    }
    std::lock_guard lock(mutex);
    EXPECT_EQ(finished.size(), 3u);  // every running job was allowed to finish
}

TEST(AccountBox, WholeRecordsCrossThreads) {
    auto box = std::make_shared<AccountBox>();
    EXPECT_EQ(box->read().expiresAt, 0);
    EXPECT_TRUE(box->read().refreshToken.empty());
    std::atomic<bool> torn{false};
    std::thread writer([box] {
        for (int i = 1; i <= 2000; ++i) {
            AccountTokens tokens;
            tokens.accessToken = "a" + std::to_string(i);
            tokens.refreshToken = "r" + std::to_string(i);
            tokens.accountName = "n" + std::to_string(i);
            tokens.expiresAt = i;
            box->write(tokens);
        }
    });
    std::thread reader([box, &torn] {
        for (int i = 0; i < 2000; ++i) {
            AccountTokens tokens = box->read();
            if (tokens.expiresAt == 0) continue;
            std::string n = std::to_string(tokens.expiresAt);
            if (tokens.accessToken != "a" + n || tokens.refreshToken != "r" + n ||
                tokens.accountName != "n" + n) {
                torn = true;
            }
        }
    });
    writer.join();
    reader.join();
    EXPECT_FALSE(torn.load());
    EXPECT_EQ(box->read().expiresAt, 2000);
}

#if defined(__linux__)
// The process's threads, as Linux lists them.
std::size_t threadCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

TEST(TaskWorker, StartsItsThreadWithTheFirstJob) {
    // Workers made early leave the process with the threads it had until they get work. A
    // thread started and joined first: a sanitizer's runtime starts a helper of its own with
    // the process's first thread.
    std::thread([] {}).join();
    const std::size_t before = threadCount();
    TaskWorker idle;
    TaskWorker busy;
    EXPECT_EQ(threadCount(), before);
    busy.post([] { return Completion{}; });
    EXPECT_EQ(threadCount(), before + 1);
    waitForJobs(busy, 1);
    busy.post([] { return Completion{}; });  // the same thread
    waitForJobs(busy, 1);
    EXPECT_EQ(threadCount(), before + 1);
    // A worker stopped before it had work starts none.
    idle.stop();
    idle.post([] { return Completion{}; });
    EXPECT_EQ(threadCount(), before + 1);
}
#endif

}  // namespace
}  // namespace launcher
