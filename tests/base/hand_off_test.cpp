// HandOff: items reach the worker in the order handed over, the producer never gets more than
// the fixed set, and what the worker did is visible after drain().
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "base/hand_off.h"

namespace launcher {
namespace {

struct Numbers {
    std::vector<int> values;
};

TEST(HandOff, WorksEveryItemInOrderAndDrainShowsTheResult) {
    std::vector<int> seen;  // written by the worker, read after drain()
    HandOff<Numbers> pipe(3, [&seen](Numbers& item) {
        seen.insert(seen.end(), item.values.begin(), item.values.end());
        item.values.clear();
    });
    std::vector<int> expected;
    for (int i = 0; i < 5000; ++i) {
        pipe.current().values.push_back(i);
        expected.push_back(i);
        if (i % 7 == 6) pipe.handOver();  // items of different fill
    }
    pipe.handOver();
    pipe.drain();
    EXPECT_EQ(seen, expected);
    // Still usable after a drain.
    pipe.current().values.push_back(-1);
    pipe.handOver();
    pipe.drain();
    EXPECT_EQ(seen.back(), -1);
}

TEST(HandOff, TheProducerWaitsWhileEveryItemIsHandedOver) {
    std::atomic<bool> release = false;
    std::atomic<int> worked = 0;
    HandOff<Numbers> pipe(2, [&](Numbers& item) {
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        item.values.clear();
        ++worked;
    });
    std::atomic<int> handed = 0;
    std::thread producer([&] {
        for (int i = 0; i < 4; ++i) {
            pipe.current().values.push_back(i);
            pipe.handOver();
            ++handed;
        }
    });
    // With two items and a worker that holds on, the producer gets one handOver through (it
    // takes the spare item) and then waits for one to come back: once the first is through, a
    // while longer shows that no second follows.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (handed.load() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(handed.load(), 1);
    release = true;
    producer.join();
    pipe.drain();
    EXPECT_EQ(worked.load(), 4);
}

TEST(HandOff, DestroyingItWorksWhatWasHandedOver) {
    std::vector<int> seen;
    {
        HandOff<Numbers> pipe(2, [&seen](Numbers& item) {
            seen.insert(seen.end(), item.values.begin(), item.values.end());
            item.values.clear();
        });
        pipe.current().values = {1, 2};
        pipe.handOver();
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace launcher
