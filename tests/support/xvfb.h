// The display for tests that open a window. On Linux it is a virtual X display: Xvfb picks a
// free display number and tells it through -displayfd, DISPLAY is set for the test, and the
// display is stopped when the object goes away. In the Windows build the tests run under Wine,
// whose desktop the test runner has already put on a virtual display.
#pragma once

#include <string>

namespace launcher::testing {

class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool ok() const { return !display_.empty(); }
    const std::string& name() const { return display_; }

private:
    long pid_ = -1;  // the Xvfb process, -1 when none was started
    std::string display_;
};

}  // namespace launcher::testing
