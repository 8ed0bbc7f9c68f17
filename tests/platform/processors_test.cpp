// usableProcessors: what the affinity mask allows, never more than the machine has, at least 1.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/processors.h"

#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#endif

namespace launcher::platform {
namespace {

TEST(UsableProcessors, AtLeastOneAndNoMoreThanTheMachineHas) {
    const std::size_t usable = usableProcessors();
    EXPECT_GE(usable, 1u);
    if (std::thread::hardware_concurrency() > 0) {
        EXPECT_LE(usable, std::thread::hardware_concurrency());
    }
}

#ifdef __linux__
// The mask is the calling thread's: a thread narrowed to one processor, or to two where the
// machine has them, sees only those (as a process started under `taskset` does).
TEST(UsableProcessors, FollowsTheAffinityMask) {
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &all)) allowed.push_back(cpu);
    }
    EXPECT_EQ(usableProcessors(), allowed.size());
    for (std::size_t count : {std::size_t{1}, std::size_t{2}}) {
        if (allowed.size() < count) continue;
        std::size_t seen = 0;
        std::thread narrowed([&] {
            cpu_set_t some;
            CPU_ZERO(&some);
            for (std::size_t i = 0; i < count; ++i)
                CPU_SET(allowed[i], &some);
            if (pthread_setaffinity_np(pthread_self(), sizeof some, &some) == 0)
                seen = usableProcessors();
        });
        narrowed.join();
        EXPECT_EQ(seen, count);
    }
}
#endif

}  // namespace
}  // namespace launcher::platform
