// The launcher's update of its own program file: choosing the launcher release to install,
// taking the launcher program out of a verified archive, and swapping it for the running file by
// renames, which every supported system allows while the program runs.
//
// Files beside the launcher (stem and extension from the running program's file name, h a
// randomHex): stem + ".old" + ext (the previous launcher), stem + ".old-" + h + ext (an older one
// that could not be deleted), and everything whose name begins with kLauncherUpdatePrefix (the
// partial download and its validator record, the verified download, the extracted new program,
// the unpack folder, the write probe). The running file is replaced only by the last rename, and a
// failed last rename is undone.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "release/release_entry.h"
#include "release/verified_download.h"

namespace launcher {

class Http;
class LauncherLog;

inline constexpr const char* kLauncherUpdatePrefix = ".brickwald-launcher-update-";
// The prefix of the update's partial download beside the launcher (a resumable download, see
// release/resumable_download.h): the periodic clean-up leaves it, so a cut update continues.
inline constexpr std::string_view kLauncherPartialPrefix = ".brickwald-launcher-update-partial-";

// Among the manifest's releases of kind "launcher" newer than `ownVersion` (by version alone),
// the one isNewerRelease puts first. Nothing when there is none or `ownVersion` is not valid.
std::optional<Release> findLauncherCandidate(const Manifest& manifest,
                                             const std::string& ownVersion);

// Unpacks `archive` (zip or tar.gz) with the launcher limits into `folder` (existing, empty),
// taking out only the files named exactly `programName` at the top or inside one folder; there
// must be exactly one, and `program` gets its path. The caller removes the folder.
bool unpackLauncherProgram(const std::filesystem::path& archive,
                           const std::filesystem::path& folder, std::string_view programName,
                           std::filesystem::path& program, std::string& error);

// Unpacks `archive` (zip or tar.gz) with the launcher limits into a fresh unpack folder beside
// `target`, takes exactly one launcher program (platform::launcherProgramName(), at the top or in
// one folder), checks that it is a native program of this system and renames it to `target`.
// The unpack folder is removed whatever the outcome.
[[nodiscard]] bool extractLauncher(const std::filesystem::path& archive,
                                   const std::filesystem::path& target, std::string& error);

// True when the launcher at `launcherPath` can replace its own file: it is a regular file and a
// probe file can be created in its folder. Otherwise `reason` says why.
[[nodiscard]] bool canUpdateSelf(const std::filesystem::path& launcherPath, std::string& reason);

// stem + ".old" + extension beside the launcher at `launcherPath`: where a swap moves it.
std::filesystem::path oldLauncherPath(const std::filesystem::path& launcherPath);

// Commits `newFile` to the disk, moves the launcher `launcherPath` aside to its ".old" name and
// renames `newFile` into its place, then commits the folder; a failed last rename puts the old
// file back.
[[nodiscard]] bool replaceRunningLauncher(const std::filesystem::path& launcherPath,
                                          const std::filesystem::path& newFile, std::string& error);

// Deletes the old launchers beside `launcherPath` (true when one was found) and, unless
// `keepUpdateFiles` (an update is running and uses them), the leftovers of updates: only files
// (or links) with exactly the names the swap and the update give them, and the unpack folders
// this process made and could not remove at once. A partial download stays for the next update
// to continue (that update removes the partial downloads of other releases). A folder of the
// player's under any of those names stays. Errors are ignored: a file still in use goes at a later
// call.
bool cleanUpOldLaunchers(const std::filesystem::path& launcherPath, bool keepUpdateFiles = false);

// For the uninstall: what cleanUpOldLaunchers removes, the partial downloads, and the unpack
// folders earlier runs left
// (a run killed while unpacking) when all they hold is the launcher program (at the top or in one
// folder), which is all an unpack writes there. A folder holding anything else stays.
void removeUpdateLeftovers(const std::filesystem::path& launcherPath);

// Puts the old launcher back when a swap was cut short between its two renames (the process
// killed, the power gone): `launcherPath` is missing and its ".old" file is there. True when it
// did.
bool restoreInterruptedSwap(const std::filesystem::path& launcherPath);

// The launcher's own name when `launcherPath` is its ".old" name (stem + ".old" + extension),
// else nothing: a launcher started under the name an interrupted swap left it.
std::optional<std::filesystem::path> swappedOutOf(const std::filesystem::path& launcherPath);

// What the launcher update job hands back.
struct LauncherUpdateResult {
    bool success = false;
    std::string error;    // why it failed; empty on success
    std::string version;  // the release's version
};

// The update job (installs worker): checks the folder again, downloads and verifies the build
// beside the launcher on the road game installs take (a cut download continues at the next
// attempt), extracts the program and swaps it in. Status texts go to `log` as info
// lines; the outcome is not logged here.
LauncherUpdateResult runLauncherUpdateTask(Http& http, const Release& release,
                                           const std::filesystem::path& launcherPath,
                                           std::shared_ptr<InstallProgress> progress,
                                           LauncherLog& log);

}  // namespace launcher
