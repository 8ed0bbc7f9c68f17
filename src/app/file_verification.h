// "Verify files" and "Repair" of an installed version (the profile editor): the check of its
// files against the list its install recorded, and its repair through the normal verified
// install. Only file_verification.cpp writes this state; LauncherApp posts the jobs
// (app_verify.cpp) and hands their results to the operations here; the editor reads view().
#pragma once

#include <memory>
#include <string>

#include "release/install_task.h"
#include "release/installed_files.h"
#include "release/manifests.h"
#include "screens/screens.h"

namespace launcher {

class LauncherLog;

struct FileVerificationView {
    std::string version;     // the version checked or repaired last (or now)
    bool busy = false;       // a check or a repair is queued or running
    bool canRepair = false;  // the last check of `version` found damage, or no usable list
    StatusLine status;       // shown under the editor's form; empty: nothing
    std::shared_ptr<InstallProgress> progress;  // the running check or repair (its cancel flag)
};

class FileVerification {
public:
    explicit FileVerification(LauncherLog& log) : log_(log) {}

    const FileVerificationView& view() const { return view_; }

    // A check of `version` is to be posted: its progress (for the cancel flag), or none while a
    // check or repair runs (or for no version).
    std::shared_ptr<InstallProgress> checkPosted(const std::string& version);
    // The check's report: the status line and the log say what it found.
    void checkDone(const std::string& version, const VerifyReport& report);
    // A repair of `version` from `release` (null: the service does not list it now); refused
    // while the game runs it (`inUse`). The repair job's progress, or none when refused (the
    // status says why) or while a check or repair runs.
    std::shared_ptr<InstallProgress> repairPosted(const std::string& version, bool inUse,
                                                  const Release* release);
    void repairDone(const InstallResult& result);
    // Shutdown: the running check or repair stops.
    void cancel();

private:
    LauncherLog& log_;
    FileVerificationView view_;
};

}  // namespace launcher
