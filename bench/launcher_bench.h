// What the benchmarks that drive the whole launcher share: a display.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "support/xvfb.h"

namespace launcher::bench {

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
