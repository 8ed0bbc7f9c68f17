// The data folder and the crash-safe file helpers every store uses.
//
// Paths are std::filesystem::path (wide on Windows, bytes on Linux); texts are UTF-8 and become
// paths only through toPath/toUtf8.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace launcher {

class LauncherLog;

// Names inside the data folder.
inline constexpr const char* kVersionsDirName = "versions";
inline constexpr const char* kAccountFileName = "launcher_account.dat";
inline constexpr const char* kProfilesFileName = "launcher_profiles.dat";
inline constexpr const char* kLogFileName = "launcher_log.txt";

// The data folder when --dir is not given: the first non-empty user folder of the platform
// (HOME on Linux; APPDATA, then USERPROFILE on Windows) joined with ".brickwald", else the
// working directory joined with ".brickwald". Not made absolute; see resolveDataDir.
std::filesystem::path defaultDataDir();

// The data folder for a run: `fromOptions` when not empty, else defaultDataDir(), made absolute
// against the current working directory and lexically normalised ("." and ".." removed, no
// trailing separator).
std::filesystem::path resolveDataDir(const std::filesystem::path& fromOptions);

std::filesystem::path toPath(std::string_view utf8);
std::string toUtf8(const std::filesystem::path& path);

// Creates the data folder owner-only, or makes an existing one owner-only when it is the
// launcher's: empty, or holding one of the launcher's own files. A folder the player pointed --dir
// at that holds other things (a home folder, say) is left as it is.
platform::PrivateFolder makeDataFolderPrivate(const std::filesystem::path& dataDir);

// The folder as the file system resolves it (links followed as far as it exists), so that one
// folder reached through a link or by its own path gives the same instance key. The path as it
// is when it cannot be resolved.
std::filesystem::path resolvedFolder(const std::filesystem::path& folder);

// 64-bit key naming a data folder for the single-instance rule. Paths differing only in ASCII
// letter case give the same key; every launcher version computes the same value.
std::uint64_t instanceKey(const std::filesystem::path& dataDir);

// Who may read a file written by writeFileAtomically: everyone the system's defaults allow, or
// only its owner (for secrets; created that way, never narrowed afterwards).
enum class FileAccess { shared, ownerOnly };

// Writes `bytes` to path + ".tmp", commits it to disk and renames it over `path`. True only when
// the file now holds exactly these bytes; on failure the reason is in `error` (for example
// "could not create a temporary file: No space left on device"), the old file is untouched and
// the temporary file is gone.
[[nodiscard]] bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                       std::string& error, FileAccess access = FileAccess::shared);

// Commits an existing file's bytes to the disk (fsync; FlushFileBuffers on Windows), so that a
// rename that then puts it in place cannot outlast its contents in a power cut. False when it
// cannot be opened or the system reports a failure, with the reason in `error` ("could not open
// the file: ...", "could not commit the file to the disk").
[[nodiscard]] bool commitFileContents(const std::filesystem::path& path, std::string& error);

// Renames the file to path + ".damaged" (replacing an older one) and gives that path in `aside`.
// False when the rename failed, with the system's reason in `error` ("Permission denied").
[[nodiscard]] bool moveAside(const std::filesystem::path& path, std::filesystem::path& aside,
                             std::string& error);

// When something other than a regular file is at `path` (a symbolic link, a pipe, a folder),
// renames it to path + ".damaged" as moveAside does (a link's target is left as it is) and
// returns false with a sentence for the log in `error` ("<path> is not a regular file (kept as
// <name>)"). True when `path` is a regular file or nothing.
[[nodiscard]] bool setAsideUnlessRegular(const std::filesystem::path& path, std::string& error);

// Reads at most `maximum` bytes of the file into `out`. False (and `out` empty) when the file
// cannot be opened, which includes a link or a pipe at `path` (platform::openFile), with the
// reason in `error` ("could not open the file: No such file or directory"); a longer file is cut
// at `maximum` without notice.
[[nodiscard]] bool readFileLimited(const std::filesystem::path& path, std::size_t maximum,
                                   std::string& out, std::string& error);

// True for what openExternal may hand to the system: an http, https or file address, or an
// absolute path (a folder of the launcher's). Anything else (another scheme such as "smb:" or
// "javascript:", a relative name) could start some other program.
bool isOpenableTarget(std::string_view target);

// Asks the system to open a web address or a folder; a refused target and a failure are logged
// as an error line.
void openExternal(LauncherLog& log, const std::string& target);

// Opens a web address that must stay between the player and the browser (the sign-in's), through
// an owner-only page where other users could read it from a command line (platform::openPrivately;
// `privateFolder` is where that page goes when the system has no private runtime folder). Returns
// the page, for the caller to delete when it is no longer needed (empty when there is none). A
// refused address and a failure are logged as an error line, without the address.
std::filesystem::path openExternalPrivately(LauncherLog& log, const std::string& address,
                                            const std::filesystem::path& privateFolder);

}  // namespace launcher
