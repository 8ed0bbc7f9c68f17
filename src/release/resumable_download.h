// Resumable verified downloads of game builds. A download that is cut (the network drops, the
// launcher closes, the player cancels) keeps what arrived in the versions folder under a name
// made of the release file's signed SHA-512, with the server's validator in a small record file
// beside it; the next download of the same file asks only for the rest. The whole file is hashed
// before it is accepted, so resuming never lets in a byte the signature does not cover.
//
//   ".partial-" + 128 hex digits            what arrived of the file (never past its signed size)
//   ".partial-" + 128 hex digits + ".resume"  record file "LPRT": the validator (tag 1)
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

// versionsDir / (".partial-" + the file's SHA-512 in lower-case hex).
std::filesystem::path partialDownloadPath(const std::filesystem::path& versionsDir,
                                          const ReleaseFile& file);

// How many bytes of `file` an earlier download left that can be continued (0 when none).
std::uint64_t resumableBytes(const std::filesystem::path& versionsDir, const ReleaseFile& file);

// As downloadVerified, into partialDownloadPath(versionsDir, release.file), continuing what an
// earlier call left. True when that file is complete and its size and SHA-512 match the entry;
// the caller then uses it and removes it (removePartialDownload). On a cut transfer the file and
// its validator stay for the next call; on every other failure both are removed. A continued file
// that fails the check is discarded and downloaded once more from the start.
bool downloadResumable(Http& http, const Release& release, const std::filesystem::path& versionsDir,
                       InstallProgress& progress, std::string& error,
                       const InstallStatusFn& status);

// Removes the partial file of `file` and its validator record.
void removePartialDownload(const std::filesystem::path& versionsDir, const ReleaseFile& file);

// Removes every partial download whose SHA-512 (128 lower-case hex digits) is not in `needed`,
// with its validator record. Returns how many partial files were removed.
int removeUnneededPartials(const std::filesystem::path& versionsDir,
                           const std::set<std::string>& needed);

}  // namespace launcher
