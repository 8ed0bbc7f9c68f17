// Installing one game release into the versions folder: download, check, unpack, put in place;
// and removing an installed version.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "release/release_entry.h"

namespace launcher {

class Http;
class LauncherLog;

// Progress of one install, shared between the install job and the frame loop.
struct InstallProgress {
    std::atomic<std::int64_t> done{0};   // bytes received
    std::atomic<std::int64_t> total{0};  // bytes expected
    std::atomic<std::int32_t> phase{0};  // 0 downloading, 1 verifying, 2 unpacking and moving
    std::atomic<bool> cancel{false};     // set by the frame loop; never cleared
};

struct InstallResult {
    bool success = false;
    std::string error;  // why it failed; empty on success
    Release release;
    std::shared_ptr<InstallProgress> progress;
    bool background = false;
    bool alreadyInstalled = false;  // success, the version's folder was there already
    bool cancelled = false;         // failed with the progress's cancel set
};

// Downloads the release's build into `versionsDir` under a temporary name, checks its size and
// SHA-512 against the signed entry, unpacks it, writes "entry.json" and renames the build into
// versionsDir / version. Progress texts go to the log as info lines. Blocks; runs on a worker.
InstallResult runInstallTask(Http& http, const Release& release,
                             const std::filesystem::path& versionsDir,
                             std::shared_ptr<InstallProgress> progress, bool background,
                             LauncherLog& log);

// "Download cancelled" for a cancelled install, else "Could not install " + version + ": " +
// the error.
std::string installFailureText(const InstallResult& result);

// Deletes versionsDir / version with everything in it and logs the outcome ("Removed Brickwald
// ..." or "Could not remove Brickwald ..."). A text that is not a valid version is refused. True
// when the folder is gone.
bool removeInstalledVersion(const std::filesystem::path& versionsDir, const std::string& version,
                            LauncherLog& log);

}  // namespace launcher
