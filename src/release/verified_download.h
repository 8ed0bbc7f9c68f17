// Verified downloads: a build file named by a signed release entry, fetched into a file and
// accepted only when its size and SHA-512 equal the signed values. The download address is not
// signed, so this check is what ties the bytes on disk to the release key.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "crypto/crypto.h"
#include "release/release_entry.h"

namespace launcher {

class Http;
struct HttpResponse;

// What an install is doing.
enum class InstallPhase : std::int32_t {
    downloading = 0,
    verifying = 1,
    unpacking = 2,  // unpacking and moving into place
};

// The progress of one install or launcher update, shared (by shared pointer) between the job
// doing the work and the frame loop drawing it. Every field is its own atomic; a reader may see
// `done` of one moment and `phase` of the next.
struct InstallProgress {
    std::atomic<std::int64_t> done{0};   // bytes received so far
    std::atomic<std::int64_t> total{0};  // bytes expected (the release file's size)
    std::atomic<InstallPhase> phase{InstallPhase::downloading};
    std::atomic<bool> cancel{false};  // set by the frame loop to stop the job; never cleared
};

// Receives the progress texts ("Downloading ...", "Verified ...").
using InstallStatusFn = std::function<void(const std::string& text)>;

// Texts of a rejected download ("Cancelled" is kHttpCancelled of net/http.h).
inline constexpr const char* kDownloadUnreadable = "Could not read the download";
inline constexpr const char* kDownloadDamaged =
    "The download is damaged or tampered with (SHA-512 mismatch)";

// The one check of a downloaded build file against its signed entry, whichever road brought it:
// its size on disk, then its SHA-512. `digest` is the hash of the file's bytes taken as they
// arrived; without one the file is read back and hashed. Puts `progress` in the verifying phase
// and says "Verified ..." through `status` when the file passes. False with a player-facing
// sentence in `error`: the wrong size, "Cancelled", unreadable, or the SHA-512 mismatch.
[[nodiscard]] bool checkDownloadedFile(const std::filesystem::path& path, const ReleaseFile& file,
                                       const std::optional<Sha512Digest>& digest,
                                       InstallProgress& progress, std::string& error,
                                       const InstallStatusFn& status);

// The start of every build download: `progress` at 0 of the file's size in the downloading phase,
// and "Downloading NAME (SIZE)" through `status`.
void startDownloadProgress(const ReleaseFile& file, InstallProgress& progress,
                           const InstallStatusFn& status);

// What a transfer of a build file reports: the bytes so far into `progress`; false (stop) once
// the player cancelled.
bool noteDownloadProgress(InstallProgress& progress, std::uint64_t received);

// The player's sentence for a download that did not end in a 2xx reply: "The download failed
// (HTTP 404)" for a refusal, else the transport's own failure text.
std::string downloadFailure(const HttpResponse& response);

// Downloads `release.file` from `release.download` into `target` (created or truncated; the
// caller picks a unique name) with the default time-outs, at most the signed size, publishing
// `done`/`total`/`phase` and stopping when `cancel` is set. True when the file at `target` is
// complete and its size and SHA-512 match the entry. On failure `error` gets a player-facing
// sentence (an HTTP status, the transport's own failure text, the wrong size, "Cancelled",
// unreadable, or the SHA-512 mismatch) and the file is removed. `status` must be set.
[[nodiscard]] bool downloadVerified(Http& http, const Release& release,
                                    const std::filesystem::path& target, InstallProgress& progress,
                                    std::string& error, const InstallStatusFn& status);

}  // namespace launcher
