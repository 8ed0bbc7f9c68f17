// A launcher program started by a test as a real child process: its output (standard output and
// error share one pipe) and its exit code, and how a test starts one.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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

// Starts `program` with `args`, headless for `headlessSeconds`, in this process's environment
// without its BRICKWALD_ variables, plus the "NAME=value" entries of `extraEnvironment` (each
// replacing an inherited entry of the same name).
inline LauncherProcess startLauncherProgram(const std::filesystem::path& program,
                                            const std::vector<std::string>& args,
                                            const std::string& headlessSeconds,
                                            const std::vector<std::string>& extraEnvironment = {}) {
    platform::ProcessSpec spec;
    spec.args = {program.string()};
    spec.args.insert(spec.args.end(), args.begin(), args.end());
    auto overridden = [&extraEnvironment](const std::string& entry) {
        const std::string name = entry.substr(0, entry.find('=') + 1);
        for (const std::string& extra : extraEnvironment) {
            if (extra.rfind(name, 0) == 0) return true;
        }
        return false;
    };
    for (const std::string& entry : platform::currentEnvironment()) {
        if (entry.rfind("BRICKWALD_", 0) != 0 && !overridden(entry)) {
            spec.environment.push_back(entry);
        }
    }
    spec.environment.push_back("BRICKWALD_LAUNCHER_HEADLESS=" + headlessSeconds);
    spec.environment.insert(spec.environment.end(), extraEnvironment.begin(),
                            extraEnvironment.end());
    std::string error;
    LauncherProcess run;
    run.process = platform::ChildProcess::start(spec, error);
    EXPECT_TRUE(run.process) << error;
    return run;
}

}  // namespace launcher::testing
