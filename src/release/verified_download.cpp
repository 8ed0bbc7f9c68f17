#include "release/verified_download.h"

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
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);
        }
    }
    RemoveUnlessKept(const RemoveUnlessKept&) = delete;
    RemoveUnlessKept& operator=(const RemoveUnlessKept&) = delete;
    void keep() { kept_ = true; }

private:
    const std::filesystem::path& path_;
    bool kept_ = false;
};

}  // namespace

bool downloadVerified(Http& http, const Release& release, const std::filesystem::path& target,
                      InstallProgress& progress, std::string& error,
                      const InstallStatusFn& status) {
    const ReleaseFile& file = release.file;
    RemoveUnlessKept guard(target);
    progress.phase = InstallPhase::downloading;
    progress.done = 0;
    progress.total = static_cast<std::int64_t>(file.size);
    status("Downloading " + file.name + " (" + formatSize(file.size) + ")");

    HttpRequest request;
    request.method = "GET";
    request.url = release.download;
    // Seen within a quarter of a second even while the server sends nothing.
    request.cancel = &progress.cancel;
    const HttpResponse response = http.download(
        request, target, file.size, [&progress](std::uint64_t received, std::uint64_t) {
            progress.done = static_cast<std::int64_t>(received);
            return !progress.cancel.load();
        });
    if (response.status < 200 || response.status > 299) {
        error = response.status != 0
                    ? "The download failed (HTTP " + std::to_string(response.status) + ")"
                    : response.error;
        return false;
    }

    progress.phase = InstallPhase::verifying;
    std::error_code sizeError;
    const std::uintmax_t actual = std::filesystem::file_size(target, sizeError);
    if (sizeError || actual != file.size) {
        // An unreadable size shows as 0 bytes.
        error = "The download has the wrong size (" + std::to_string(sizeError ? 0 : actual) +
                " bytes, expected " + std::to_string(file.size) + ")";
        return false;
    }

    const std::optional<Sha512Digest> digest = sha512File(target, &progress.cancel);
    if (!digest) {
        error = progress.cancel.load() ? kHttpCancelled : kDownloadUnreadable;
        return false;
    }
    if (*digest != file.sha512) {
        error = kDownloadDamaged;
        return false;
    }
    status("Verified " + file.name + " (SHA-512 matches the signed release entry)");
    guard.keep();
    return true;
}

}  // namespace launcher
