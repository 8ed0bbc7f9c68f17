// The launcher programs of two versions (LAUNCHER_1_4_0, LAUNCHER_1_5_0, built against the
// stand-in service on kServicePort) run as real processes in a temporary home: HOME, the XDG
// folders and the runtime folder all point into one temporary folder, in this test process too,
// so nothing touches the user's own folders.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/files.h"
#include "platform/process.h"
#include "platform/single_instance.h"
#include "support/launcher_process.h"
#include "support/run_program.h"
#include "support/service_child.h"
#include "support/temp_dir.h"

namespace launcher::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline constexpr const char* kServicePort = "47691";
// The headless life, in seconds, of a launcher that the test ends itself once the state it waits
// for is in the log: only a bound for a launcher that never gets there, however loaded the
// machine.
inline constexpr const char* kLauncherLifetime = "180";

class LauncherHome : public ::testing::Test {
protected:
    void SetUp() override {
        home = root / "home";
        dataDir = root / "data";
        releases = root / "releases";
        fs::create_directories(home / ".local" / "share");
        fs::create_directories(home / ".config");
        fs::create_directories(root / "run");
        fs::create_directories(releases);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", (home / ".local" / "share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
        unsetenv("BRICKWALD_LAUNCHER_UPDATED_TO");
        unsetenv("BRICKWALD_LAUNCHER_WAIT");
    }
    void TearDown() override {
        // A folder made read-only by a test must be writable again to be removed.
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(root.path(), ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory()) chmod(it->path().c_str(), 0755);
        }
    }

    // Copies a program of this build to `target` (made executable).
    static void placeProgram(const fs::path& program, const fs::path& target) {
        fs::create_directories(target.parent_path());
        fs::copy_file(program, target, fs::copy_options::overwrite_existing);
        fs::permissions(target, fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    }

    // Serves a launcher release: `members` (archive path, file to pack) packed by tar (".tar.gz")
    // or zip (".zip") as `file`.
    void addLauncherRelease(const std::string& version,
                            const std::vector<std::pair<std::string, fs::path>>& members,
                            const std::string& file) {
        const fs::path stage = root / ("stage-" + version + "-" + file);
        fs::create_directories(stage);
        std::vector<std::string> names;
        for (const auto& [name, source] : members) {
            placeProgram(source, stage / name);
            names.push_back(name);
        }
        const fs::path folder = releases / ("launcher-" + version);
        fs::create_directories(folder / "files" / "linux-x64");
        writeFile(folder / "release.json",
                  R"({"kind": "launcher", "channel": "release", "version": ")" + version +
                      R"(", "released_at": "2025-06-01T12:00:00Z"})");
        const fs::path archive = folder / "files" / "linux-x64" / file;
        std::string command = "cd '" + stage.string() + "' && ";
        command += file.ends_with(".zip") ? "zip -q '" + archive.string() + "'"
                                          : "tar -czf '" + archive.string() + "'";
        for (const std::string& name : names)
            command += " '" + name + "'";
        const ProgramRun packed = runProgramIn(root.path(), {"/bin/sh", "-c", command});
        ASSERT_EQ(packed.exitCode, 0) << packed.err;
    }

    void startService() {
        ASSERT_TRUE(service.start(
            {"--port", kServicePort, "--releases", releases.string(), "--key", DEV_KEY_FILE}));
    }

    // Starts a launcher program; it closes by itself after `headlessSeconds`. A test that waits
    // for a state in the log gives it kLauncherLifetime and ends it with endLaunchers().
    LauncherProcess startLauncher(const fs::path& program, const std::vector<std::string>& args,
                                  const std::string& headlessSeconds,
                                  const std::vector<std::string>& extraEnvironment = {}) {
        return startLauncherProgram(program, args, headlessSeconds, extraEnvironment);
    }

    // The launcher log of this run and the one before it.
    std::string logs() const {
        std::string text;
        for (const fs::directory_entry& entry : fs::directory_iterator(dataDir)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("launcher_log")) text += readFile(entry.path());
        }
        return text;
    }

    // Ends (SIGTERM) every launcher started on this data folder, found by its command line, which
    // names the folder: a restarted launcher is no child of the test. Then waits until none runs.
    bool endLaunchers() const {
        std::error_code ec;
        for (auto it = fs::directory_iterator("/proc", ec); !ec && it != fs::directory_iterator();
             it.increment(ec)) {
            const fs::directory_entry& entry = *it;
            const std::string pid = entry.path().filename().string();
            if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
            // The arguments, each ended by a NUL; gone already when the process has ended.
            std::ifstream in(entry.path() / "cmdline", std::ios::binary);
            const std::string line((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
            if (line.find(std::string("\0") + dataDir.string() + '\0') != std::string::npos &&
                std::stol(pid) != static_cast<long>(getpid())) {
                kill(static_cast<pid_t>(std::stol(pid)), SIGTERM);
            }
        }
        return waitForNoLauncher();
    }

    // Waits until no launcher runs on the data folder (a restarted one is not the test's child).
    bool waitForNoLauncher(int seconds = 90) const {
        platform::SingleInstance guard;
        return guard.tryAcquire(instanceKey(dataDir), seconds) == platform::InstanceClaim::owned;
    }

    bool waitForLog(const std::string& text, double seconds = 90) const {
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(static_cast<long>(seconds * 1000));
        while (std::chrono::steady_clock::now() < deadline) {
            std::error_code ec;
            if (fs::exists(dataDir, ec) && logs().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    TempDir root;
    fs::path home, dataDir, releases;
    ServiceChild service;
};

// Every entry below `folder`, as paths relative to it, sorted.
inline std::vector<std::string> listTree(const fs::path& folder) {
    // Without exceptions: a running launcher may add and remove entries meanwhile.
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        names.push_back(it->path().lexically_relative(folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace launcher::testing
