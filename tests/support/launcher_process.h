// A launcher program started by a test as a real child process: its output (standard output and
// error share one pipe) and its exit code.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/process.h"

namespace launcher::testing {

struct LauncherProcess {
    std::unique_ptr<platform::ChildProcess> process;
    std::string output;
    int exitCode = -1;

    bool wait(double seconds = 60) {
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(static_cast<long>(seconds * 1000));
        while (std::chrono::steady_clock::now() < deadline) {
            pump();
            if (process->hasEnded(exitCode)) {
                pump();
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void pump() {
        while (process->readOutput(output, 8192) == platform::ReadResult::data) {
        }
    }
};

}  // namespace launcher::testing
