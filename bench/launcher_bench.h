// What the benchmarks that drive the whole launcher share: a display and the process's CPU time.
#pragma once

#include <ctime>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "support/xvfb.h"

namespace launcher::bench {

// CPU seconds of the whole process (every thread).
inline double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A virtual display (Xvfb) unless DISPLAY is set. False (said on standard error) when Xvfb did
// not start; `display` then holds nothing.
inline bool startDisplay(std::unique_ptr<testing::VirtualDisplay>& display) {
    if (std::getenv("DISPLAY") != nullptr) return true;
    display = std::make_unique<testing::VirtualDisplay>();
    if (display->ok()) return true;
    std::fputs("Xvfb did not start\n", stderr);
    display.reset();
    return false;
}

}  // namespace launcher::bench
