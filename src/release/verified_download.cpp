/*
 * Fetches a release file and lets it stay on disk only once its size and SHA-512 match the entry.
 * downloadVerified() hashes the bytes while they arrive and gives the digest to
 * checkDownloadedFile(), which reads the file back when there is none. A guard set up before the
 * transfer removes the target on each way out that did not reach keep(). The cancel flag in
 * InstallProgress is shared by the transfer, the check and the read-back.
 */
#include "release/verified_download.h"

#include <string_view>
#include <system_error>

#include "base/text.h"
#include "crypto/crypto.h"
#include "net/http.h"

namespace launcher {

namespace {

// Keeps the target only when the call accepted it.
class RemoveUnlessKept {
public:
    explicit RemoveUnlessKept(const std::filesystem::path& path) : path_(path) {}
    ~RemoveUnlessKept() {
        if (!kept_) {
            // The error_code overload reports a failed removal here instead of throwing out of a
            // destructor.
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);
        }
    }
    RemoveUnlessKept(const RemoveUnlessKept&) = delete;
    RemoveUnlessKept& operator=(const RemoveUnlessKept&) = delete;
    void keep() { kept_ = true; }

private:
    // A reference, not a copy: the path must outlive the guard, as the `target` parameter does in
    // downloadVerified().
    const std::filesystem::path& path_;
    bool kept_ = false;
};

}  // namespace

bool checkDownloadedFile(const std::filesystem::path& path, const ReleaseFile& file,
                         const std::optional<Sha512Digest>& digest, InstallProgress& progress,
                         std::string& error, const InstallStatusFn& status) {
    progress.phase = InstallPhase::verifying;
    std::error_code sizeError;
    const std::uintmax_t actual = std::filesystem::file_size(path, sizeError);
    // The size goes first because it is cheap and spares hashing a file that cannot match. On
    // failure file_size() returns the largest value, which is why the text puts 0 in its place.
    if (sizeError || actual != file.size) {
        // An unreadable size shows as 0 bytes.
        error = "The download has the wrong size (" + std::to_string(sizeError ? 0 : actual) +
                " bytes, expected " + std::to_string(file.size) + ")";
        return false;
    }
    // With a digest at hand nothing below looks at the flag, so a cancel that arrives after the
    // last bytes is caught here.
    if (progress.cancel.load()) {
        error = kHttpCancelled;
        return false;
    }
    const std::optional<Sha512Digest> found = digest ? digest : sha512File(path, &progress.cancel);
    if (!found) {
        // An empty result can mean a cancelled or a failed read; the flag tells the two apart.
        error = progress.cancel.load() ? kHttpCancelled : kDownloadUnreadable;
        return false;
    }
    if (*found != file.sha512) {
        error = kDownloadDamaged;
        return false;
    }
    status("Verified " + file.name + " (SHA-512 matches the signed release entry)");
    return true;
}

void startDownloadProgress(const ReleaseFile& file, InstallProgress& progress,
                           const InstallStatusFn& status) {
    progress.phase = InstallPhase::downloading;
    progress.done = 0;
    progress.total = static_cast<std::int64_t>(file.size);
    status("Downloading " + file.name + " (" + formatSize(file.size) + ")");
}

bool noteDownloadProgress(InstallProgress& progress, std::uint64_t received) {
    progress.done = static_cast<std::int64_t>(received);
    return !progress.cancel.load();
}

std::string downloadFailure(const HttpResponse& response) {
    return response.status != 0
               ? "The download failed (HTTP " + std::to_string(response.status) + ")"
               : response.error;
}

bool downloadVerified(Http& http, const Release& release, const std::filesystem::path& target,
                      InstallProgress& progress, std::string& error,
                      const InstallStatusFn& status) {
    const ReleaseFile& file = release.file;
    RemoveUnlessKept guard(target);
    startDownloadProgress(file, progress, status);

    HttpRequest request;
    request.method = "GET";
    request.url = release.download;
    // Seen within a quarter of a second even while the server sends nothing.
    request.cancel = &progress.cancel;
    // The bytes are hashed as they are written, so the file is not read back afterwards.
    Sha512Stream hash;
    bool hashing = false;
    std::uint64_t hashed = 0;
    const HttpResponse response = http.download(
        request, target, file.size,
        [&progress](std::uint64_t received, std::uint64_t) {
            return noteDownloadProgress(progress, received);
        },
        [&hash, &hashing, &hashed](const char* data, std::uint64_t count) {
            // If a first exchange breaks off after 5,000 bytes of a 10,000-byte file, the second
            // starts from 0, so `hashed` ends at 10,000 and not 15,000, and the digest covers only
            // the second exchange.
            if (data == nullptr) {  // a new exchange: the file starts over
                hash.reset();
                hashing = true;
                hashed = 0;
                return true;
            }
            hash.add(std::string_view(data, static_cast<std::size_t>(count)));
            hashed += count;
            return true;
        });
    // A status of 0, which downloadFailure() answers with the transport's text, also falls in this
    // range.
    if (response.status < 200 || response.status > 299) {
        error = downloadFailure(response);
        return false;
    }
    // Every byte of the file passed the hash once, in order, unless the file was changed behind
    // the download's back: then the check reads it back.
    std::optional<Sha512Digest> digest;
    // A count that differs from the signed size is no failure yet: the digest stays empty and the
    // check decides from the file on disk.
    if (hashing && hashed == file.size) digest = hash.finish();
    if (!checkDownloadedFile(target, file, digest, progress, error, status)) return false;
    guard.keep();
    return true;
}

}  // namespace launcher
