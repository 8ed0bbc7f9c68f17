// The data folder and the crash-safe file helpers every store uses.
//
// Paths are std::filesystem::path (wide on Windows, bytes on Linux); texts are UTF-8 and become
// paths only through toPath/toUtf8.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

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

// 64-bit key naming a data folder for the single-instance rule. Paths differing only in ASCII
// letter case give the same key; every launcher version computes the same value.
std::uint64_t instanceKey(const std::filesystem::path& dataDir);

// Who may read a file the launcher writes. `ownerOnly` is for files that hold a secret (the saved
// login): the new file is created readable and writable by its owner alone (0600 on Linux, a
// protected ACL for the current user on Windows), and so stays when it replaces an older file.
enum class FileAccess : std::uint8_t { normal = 0, ownerOnly = 1 };

// Writes `bytes` to path + ".tmp", commits it to disk and renames it over `path`. True only when
// the file now holds exactly these bytes; on failure the old file is untouched and the
// temporary file is gone.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         FileAccess access = FileAccess::normal);

// Renames the file to path + ".damaged" (replacing an older one). Returns the new path, or an
// empty path when the rename failed.
std::filesystem::path moveAside(const std::filesystem::path& path);

// Reads at most `maximum` bytes of the file into `out`. False (and `out` empty) when the file
// cannot be opened; a longer file is cut at `maximum` without notice.
bool readFileLimited(const std::filesystem::path& path, std::size_t maximum, std::string& out);

// The launcher's own version text: "1.4.0", or "dev" when the built-in text is not a valid
// version. Computed once.
const std::string& launcherVersion();

// Asks the system to open a web address or a folder; a failure is logged as an error line.
void openExternal(LauncherLog& log, const std::string& target);

}  // namespace launcher
