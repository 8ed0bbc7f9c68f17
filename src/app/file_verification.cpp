// The state of "Verify files" and "Repair" and its operations (see file_verification.h).
#include "app/file_verification.h"

#include <algorithm>

#include "base/log.h"

namespace launcher {

namespace {

// At most this many paths of each kind go to the log; the rest are counted.
constexpr std::size_t kListedPaths = 100;

// With 130 missing files this writes 100 paths and then "... and 30 more missing"; with exactly
// 100 there is no closing line.
void logPaths(LauncherLog& log, const char* kind, const std::vector<std::string>& paths) {
    const std::size_t shown = std::min(paths.size(), kListedPaths);
    for (std::size_t i = 0; i < shown; ++i)
        log.logError(std::string("  ") + kind + ": " + paths[i]);
    if (paths.size() > shown) {
        log.logError("  ... and " + std::to_string(paths.size() - shown) + " more " + kind);
    }
}

}  // namespace

std::shared_ptr<InstallProgress> FileVerification::checkPosted(const std::string& version) {
    if (view_.busy || version.empty()) return nullptr;
    // Starting from a fresh view drops the last check's status and its repair offer, which may
    // have been about another version.
    view_ = FileVerificationView{};
    view_.version = version;
    view_.busy = true;
    view_.status = {"Checking the files of " + version + "...", Tone::muted};
    view_.progress = std::make_shared<InstallProgress>();
    log_.logInfo("Verifying the files of Brickwald " + version);
    return view_.progress;
}

void FileVerification::checkDone(const std::string& version, const VerifyReport& r) {
    // The busy state ends before the versions are compared, so a report that no longer matches the
    // view still lets the next check or repair start.
    view_.busy = false;
    view_.progress.reset();
    if (view_.version != version) return;
    // A check that failed with an error says nothing about the files, so it offers no repair.
    view_.canRepair = !r.clean() && r.error.empty();
    const Tone tone = r.clean() ? Tone::success : Tone::error;
    // The state of the list is tested first: without a usable list there was nothing to compare
    // the files with, and the counts below would mean nothing.
    if (r.list == FileListStatus::missing) {
        view_.status = {version + " was installed without a list of its files", tone};
        log_.logError("Brickwald " + version +
                      " was installed before the launcher kept a list of its files: it cannot be "
                      "checked. Repair installs it again with one.");
    } else if (r.list == FileListStatus::damaged) {
        view_.status = {"The list of files of " + version + " is damaged", tone};
        log_.logError("The list of files of Brickwald " + version +
                      " is damaged: it cannot be checked. Repair installs it again.");
    } else if (!r.error.empty()) {
        view_.status = {"Could not check " + version + ": " + r.error, tone};
        log_.logError("Could not check the files of Brickwald " + version + ": " + r.error);
    } else if (r.clean()) {
        view_.status = {"All files of " + version + " are as installed", tone};
        log_.logInfo("The files of Brickwald " + version + " are as installed");
    } else {
        // The status shows one sum while the log splits it: 2 missing, 1 changed and 3 added read
        // "6 files differ".
        view_.status = {std::to_string(r.missing.size() + r.changed.size() + r.added.size()) +
                            " files differ: see the log",
                        tone};
        log_.logError("The files of Brickwald " + version +
                      " differ from the install: " + std::to_string(r.missing.size()) +
                      " missing, " + std::to_string(r.changed.size()) + " changed, " +
                      std::to_string(r.added.size()) + " added");
        logPaths(log_, "missing", r.missing);
        logPaths(log_, "changed", r.changed);
        logPaths(log_, "added", r.added);
    }
}

// Decides whether a repair may start and takes the busy state if so. A refusal for a running game
// or an unlisted release sets a status but leaves canRepair as it was; a refusal because of other
// work changes nothing.
std::shared_ptr<InstallProgress> FileVerification::repairPosted(const std::string& version,
                                                                bool inUse,
                                                                const Release* release) {
    if (view_.busy || version.empty()) return nullptr;
    view_.version = version;
    // A running game has the version's files open.
    if (inUse) {
        view_.status = {"Close the game before repairing " + version, Tone::error};
        return nullptr;
    }
    if (release == nullptr) {
        view_.status = {"Cannot repair " + version + " now: it is not in the list of releases",
                        Tone::error};
        log_.logError("Cannot repair Brickwald " + version +
                      ": the account service does not list it (offline?)");
        return nullptr;
    }
    view_.busy = true;
    // The offer is withdrawn while the repair runs; a success leaves it so, and repairDone gives
    // it back otherwise.
    view_.canRepair = false;
    view_.status = {"Repairing " + version + "...", Tone::muted};
    view_.progress = std::make_shared<InstallProgress>();
    log_.logInfo("Repairing Brickwald " + version + " (" + release->channel + ")");
    return view_.progress;
}

void FileVerification::repairDone(const InstallResult& result) {
    view_.busy = false;
    view_.progress.reset();
    const std::string& v = result.release.version;
    if (result.success) {
        view_.status = {"Repaired " + v, Tone::success};
        log_.logInfo("Repaired Brickwald " + v);
        return;
    }
    // A failed or cancelled repair can be tried again without a new check.
    view_.canRepair = true;
    // A cancel is tested first, so its text wins over any error. For a full disk the error is
    // shown as it stands, without the "Could not repair" prefix.
    view_.status = {result.cancelled ? "Repair cancelled"
                    : result.noSpace ? result.error
                                     : "Could not repair " + v + ": " + result.error,
                    Tone::error};
    log_.logError(view_.status.text);
}

void FileVerification::cancel() {
    // This only raises the flag the job shares. The view stays busy until checkDone or repairDone
    // runs, and with no job there is no progress to flag.
    if (view_.progress) view_.progress->cancel = true;
}

}  // namespace launcher
