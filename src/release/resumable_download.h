// Resumable verified downloads of game builds. A download that is cut (the network drops, the
// launcher closes, the player cancels) keeps what arrived in the versions folder under a name
// made of the release file's signed SHA-512, with the server's validator in a small record file
// beside it; the next download of the same file asks only for the rest. The whole file is hashed
// before it is accepted, so resuming never lets in a byte the signature does not cover.
//
//   ".partial-" + 128 hex digits            what arrived of the file (never past its signed size)
//   ".partial-" + 128 hex digits + ".resume"  record file "LPRT": the validator (tag 1)
//   ".partial-" + 128 hex digits + ".paused"  empty: the player paused this download, and it
//                                             waits for Play or Resume (no background download
//                                             continues it)
//
// Names beginning with "." are never valid versions, so neither is taken for an installed one.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "release/release_entry.h"
#include "release/verified_download.h"

namespace launcher {

class Http;

inline constexpr std::string_view kPartialPrefix = ".partial-";

// The part of a partial file's name after its prefix: the file's SHA-512 in lower-case hex.
std::string partialKey(const ReleaseFile& file);

// folder / (`prefix` + partialKey(file)). Game builds keep theirs in the versions folder under
// kPartialPrefix; the launcher's own update beside the launcher under a prefix of its own.
std::filesystem::path partialDownloadPath(const std::filesystem::path& folder,
                                          const ReleaseFile& file,
                                          std::string_view prefix = kPartialPrefix);

// How many bytes of `file` an earlier download left that can be continued (0 when none).
std::uint64_t resumableBytes(const std::filesystem::path& versionsDir, const ReleaseFile& file);

// As downloadVerified, into partialDownloadPath(folder, release.file, prefix), continuing what an
// earlier call left. True when that file is complete and its size and SHA-512 match the entry;
// the caller then uses it and removes it (removePartialDownload). On a cut transfer the file and
// its validator stay for the next call; on every other failure both are removed. A continued file
// that fails the check is discarded and downloaded once more from the start.
[[nodiscard]] bool downloadResumable(Http& http, const Release& release,
                                     const std::filesystem::path& folder, InstallProgress& progress,
                                     std::string& error, const InstallStatusFn& status,
                                     std::string_view prefix = kPartialPrefix);

// The road of every build download, game or launcher: downloadResumable into `folder` under
// `prefix`, then the verified file renamed to `target` (in the same folder; its ending tells the
// archive's type). True when `target` holds the verified file; a failed rename removes the
// partial file and says "Could not write to <target>: <why>".
[[nodiscard]] bool downloadBuild(Http& http, const Release& release,
                                 const std::filesystem::path& folder,
                                 const std::filesystem::path& target, InstallProgress& progress,
                                 std::string& error, const InstallStatusFn& status,
                                 std::string_view prefix = kPartialPrefix);

// The player's pause of the download of `file` (in the versions folder): markPaused leaves the
// mark that keeps it paused across runs (false with the system's reason), clearPaused removes
// it, isPaused tells whether it is there.
[[nodiscard]] bool markPaused(const std::filesystem::path& versionsDir, const ReleaseFile& file,
                              std::string& error);
void clearPaused(const std::filesystem::path& versionsDir, const ReleaseFile& file);
bool isPaused(const std::filesystem::path& versionsDir, const ReleaseFile& file);

// Removes the partial file of `file`, its validator record and its pause mark.
void removePartialDownload(const std::filesystem::path& folder, const ReleaseFile& file,
                           std::string_view prefix = kPartialPrefix);

// Removes every partial download under `prefix` in `folder` whose key (partialKey) is not in
// `needed`, with its validator record and pause mark. Returns how many partial files were
// removed.
int removeUnneededPartials(const std::filesystem::path& folder, const std::set<std::string>& needed,
                           std::string_view prefix = kPartialPrefix);

}  // namespace launcher
