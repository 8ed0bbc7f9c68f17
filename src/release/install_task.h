// Installing a game version: the job that turns a verified game Release into a folder named
// after its version inside the versions folder, and the removal of such a folder.
//
// Nothing appears under the version's name until the build is complete and checked: the download
// (".partial-" + the file's SHA-512, kept when it is cut so the next install continues it) and
// the unpack folder (".unpack-" + hex) live under temporary names in the versions folder, and one
// rename puts the build in place. Beside "entry.json" the install records its files' sizes and
// SHA-512s (release/installed_files.h). Names beginning with "." are never valid versions, so
// leftovers of an interrupted run are never taken for installed versions.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "release/free_space.h"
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
    bool noSpace = false;   // refused before downloading: `error` is the free-space sentence
    bool repaired = false;  // a repair put the new build in place of the installed one
};

// The one job of an install, run on the installs worker with copies of what it needs; touches
// only its own temporary names and the final folder. Progress texts go to `log` as info lines;
// failures are not logged here (the frame loop reports them). Before anything is downloaded the
// versions folder's file system must have room for the rest of the download and the unpacked
// build (`freeSpace` tells its free bytes; empty: the system's figure). A download cut short
// stays as a partial file (release/resumable_download.h) for the next install of the same file.
// Never throws.
InstallResult runInstallTask(Http& http, const Release& release,
                             const std::filesystem::path& versionsDir,
                             std::shared_ptr<InstallProgress> progress, bool background,
                             LauncherLog& log, const FreeSpaceFn& freeSpace = {});

// As runInstallTask, for a version that is installed and found damaged: the build is downloaded,
// verified and unpacked as for any install, and then takes the place of the installed folder
// (which is set aside first and put back when the new one cannot be moved in). Files the game
// wrote into the version folder are not kept. Success sets `repaired`.
InstallResult runRepairTask(Http& http, const Release& release,
                            const std::filesystem::path& versionsDir,
                            std::shared_ptr<InstallProgress> progress, LauncherLog& log,
                            const FreeSpaceFn& freeSpace = {});

// The player-facing text of a failed result: "Download cancelled" when the progress's cancel
// flag is set (now or when the job ended), the free-space sentence itself when there was no room,
// else "Could not install " + version + ": " + error.
std::string installFailureText(const InstallResult& result);

// Removes what interrupted installs left in the versions folder: download files (".download-"...),
// unpack folders (".unpack-"...) and damaged versions set aside during a repair (".old-"...). At
// start-up only: one launcher runs per data folder, so none of them belongs to an install in
// progress. Returns how many were removed.
int removeInstallLeftovers(const std::filesystem::path& versionsDir);

// Deletes versionsDir / version with everything in it and logs the outcome: the info line
// "Removed Brickwald " + version + ": no profile plays it any more", or the error line
// "Could not remove Brickwald " + version + ": " + the reason. A text that is not a valid
// version is refused ("Bad version name"), so nothing outside one version folder is touched.
// True when the folder is gone.
bool removeInstalledVersion(const std::filesystem::path& versionsDir, const std::string& version,
                            LauncherLog& log);

}  // namespace launcher
