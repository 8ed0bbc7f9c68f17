// What the benchmarks print: a thread's CPU time, and the median, 90th percentile and worst of
// a series of samples.
#pragma once

#include <ctime>

#include <algorithm>
#include <vector>

namespace launcher::bench {

// CPU time of the calling thread, milliseconds.
inline double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Figures {
    double median, p90, worst;
};

// The samples must not be empty.
inline Figures summarise(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples[samples.size() * 9 / 10], samples.back()};
}

}  // namespace launcher::bench
