// Sets PATH for the length of a test, so that stand-in programs (an "xdg-open" that records what
// it was asked to open) come before the system's. Linux tests only.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <string>

namespace launcher::testing {

class ScopedPath {
public:
    explicit ScopedPath(const std::string& value) {
        if (const char* old = std::getenv("PATH")) old_ = old;
        ::setenv("PATH", value.c_str(), 1);
    }
    ~ScopedPath() { ::setenv("PATH", old_.c_str(), 1); }
    ScopedPath(const ScopedPath&) = delete;
    ScopedPath& operator=(const ScopedPath&) = delete;

private:
    std::string old_;
};

}  // namespace launcher::testing
