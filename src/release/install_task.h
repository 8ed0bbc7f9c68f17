// Installing a game version: the job that turns a verified game Release into a folder named
// after its version inside the versions folder, and the removal of such a folder.
//
// Nothing appears under the version's name until the build is complete and checked: the download
// (".download-" + hex + "-" + file name) and the unpack folder (".unpack-" + hex) live under
// temporary names in the versions folder, both removed on every path, and one rename puts the
// build in place. Names beginning with "." are never valid versions, so leftovers of an
// interrupted run are never taken for installed versions.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "release/release_entry.h"
#include "release/verified_download.h"

namespace launcher {

class Http;
class LauncherLog;

// What the install job hands back to the frame loop.
struct InstallResult {
    bool success = false;
    // Why it failed, a sentence of the job ("Cancelled", "The build has no brickwald", a text of
    // the download or the unpacking, ...); empty on success. See installFailureText.
    std::string error;
    Release release;                            // the release it was asked to install
    std::shared_ptr<InstallProgress> progress;  // the one the job was given
    bool background = false;                    // as given to the job
    bool alreadyInstalled = false;  // success, but the version's folder was there already and
                                    // was left untouched (the new build was discarded)
    bool cancelled = false;         // failed with `progress->cancel` set
};

// The one job of an install, run on the installs worker with copies of what it needs; touches
// only its own temporary names and the final folder. Progress texts go to `log` as info lines;
// failures are not logged here (the frame loop reports them). Never throws.
InstallResult runInstallTask(Http& http, const Release& release,
                             const std::filesystem::path& versionsDir,
                             std::shared_ptr<InstallProgress> progress, bool background,
                             LauncherLog& log);

// The player-facing text of a failed result: "Download cancelled" when the progress's cancel
// flag is set (now or when the job ended), else "Could not install " + version + ": " + error.
std::string installFailureText(const InstallResult& result);

// Removes what interrupted installs left in the versions folder: download files (".download-"...)
// and unpack folders (".unpack-"...). At start-up only: one launcher runs per data folder, so none
// of them belongs to an install in progress. Returns how many were removed.
int removeInstallLeftovers(const std::filesystem::path& versionsDir);

// Deletes versionsDir / version with everything in it and logs the outcome: the info line
// "Removed Brickwald " + version + ": no profile plays it any more", or the error line
// "Could not remove Brickwald " + version + ": " + the reason. A text that is not a valid
// version is refused ("Bad version name"), so nothing outside one version folder is touched.
// True when the folder is gone.
bool removeInstalledVersion(const std::filesystem::path& versionsDir, const std::string& version,
                            LauncherLog& log);

}  // namespace launcher
