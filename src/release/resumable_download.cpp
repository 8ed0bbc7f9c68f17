#include "release/resumable_download.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <system_error>
#include <vector>

#include "base/files.h"
#include "base/hand_off.h"
#include "base/record_file.h"
#include "base/text.h"
#include "crypto/crypto.h"
#include "crypto/encoding.h"
#include "net/http.h"
#include "platform/file_system.h"

namespace launcher {

namespace {

// The validator record beside a partial file.
constexpr std::string_view kResumeSuffix = ".resume";
// The player's pause mark beside a partial file.
constexpr std::string_view kPausedSuffix = ".paused";
constexpr std::string_view kResumeKind = "LPRT";
constexpr std::uint32_t kTagValidator = 1;
// Validators are short header values; anything longer is not from a sane server.
constexpr std::size_t kValidatorLimit = 1024;

std::filesystem::path resumeRecordPath(const std::filesystem::path& partial) {
    std::filesystem::path record = partial;
    record += toPath(kResumeSuffix);
    return record;
}

std::string readValidator(const std::filesystem::path& partial) {
    RecordData data;
    // No usable record means no resume: the download starts over, which needs no reason.
    std::string unread;
    if (!readRecordFile(resumeRecordPath(partial), kResumeKind, data, unread)) return {};
    std::string validator = recordText(data, kTagValidator);
    return validator.size() <= kValidatorLimit ? validator : std::string();
}

// Records the validator (or, when there is none, removes the record so nothing is resumed). A
// failed save only costs the resume (the next download starts over), and is said through
// `status`.
void saveValidator(const std::filesystem::path& partial, const std::string& validator,
                   const InstallStatusFn& status) {
    std::error_code ignored;
    if (validator.empty() || validator.size() > kValidatorLimit) {
        std::filesystem::remove(resumeRecordPath(partial), ignored);
        return;
    }
    RecordWriter writer;
    writer.addText(kTagValidator, validator);
    const std::filesystem::path record = resumeRecordPath(partial);
    if (std::string error; !writeRecordFile(record, kResumeKind, writer.payload(), error)) {
        status("Could not save " + toUtf8(record) + " (" + error +
               "): a cut download will start over");
    }
}

std::filesystem::path pausedMarkPath(const std::filesystem::path& partial) {
    std::filesystem::path mark = partial;
    mark += toPath(kPausedSuffix);
    return mark;
}

void removePartial(const std::filesystem::path& partial) {
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    std::filesystem::remove(resumeRecordPath(partial), ignored);
    std::filesystem::remove(pausedMarkPath(partial), ignored);
}

// Adds the first `count` bytes of the file at `path` to `hash`. False when they cannot be read.
bool hashPrefix(const std::filesystem::path& path, std::uint64_t count, Sha512Stream& hash) {
    std::FILE* in = platform::openFile(path, "rb");
    if (in == nullptr) return false;
    std::vector<char> buffer(1 << 20);
    while (count > 0) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(count, buffer.size()));
        if (std::fread(buffer.data(), 1, want, in) != want) break;
        hash.add(std::string_view(buffer.data(), want));
        count -= want;
    }
    std::fclose(in);
    return count == 0;
}

// SHA-512 of the bytes added, worked out on a thread of its own so that hashing a download
// overlaps with receiving it. At most 4 blocks of 256 KiB wait for the hash.
class BackgroundHash {
public:
    static constexpr std::size_t kBlockBytes = 262144;

    BackgroundHash()
        : blocks_(4, [this](std::string& block) {
              hash_.add(block);
              block.clear();
          }) {}
    void add(const char* data, std::size_t size) {
        while (size > 0) {
            std::string& block = blocks_.current();
            if (block.capacity() < kBlockBytes) block.reserve(kBlockBytes);
            const std::size_t n = std::min(size, kBlockBytes - block.size());
            block.append(data, n);
            data += n;
            size -= n;
            if (block.size() == kBlockBytes) blocks_.handOver();
        }
    }
    // The hash of every byte added so far, for this thread to use directly until the next add.
    Sha512Stream& settled() {
        if (!blocks_.current().empty()) blocks_.handOver();
        blocks_.drain();
        return hash_;
    }

private:
    Sha512Stream hash_;
    HandOff<std::string> blocks_;  // last: its thread uses hash_
};

// One transfer into the partial file; false with `error` set. `kept` gets the bytes continued.
// `digest` gets the file's hash when every byte of it passed the hash (the kept ones read back
// once, the new ones as they arrived), else stays empty. `status` hears of a validator that could
// not be saved.
bool transfer(Http& http, const Release& release, const std::filesystem::path& partial,
              InstallProgress& progress, std::string& error, std::uint64_t& kept,
              std::optional<Sha512Digest>& digest, const InstallStatusFn& status) {
    const ReleaseFile& file = release.file;
    HttpRequest request;
    request.method = "GET";
    request.url = release.download;
    request.cancel = &progress.cancel;  // seen even while the server sends nothing
    ResumeState state;
    state.validator = readValidator(partial);
    // Recorded before the body arrives, so a launcher that is killed can still continue.
    state.onStart = [&partial, &status](const ResumeState& now) {
        saveValidator(partial, now.validator, status);
    };
    BackgroundHash hash;
    bool hashing = false;
    std::uint64_t hashed = 0;
    const HttpResponse response = http.resumeDownload(
        request, partial, file.size, state,
        [&progress](std::uint64_t received, std::uint64_t) {
            return noteDownloadProgress(progress, received);
        },
        [&](const char* data, std::uint64_t count) {
            if (data == nullptr) {  // a body reaches the file after `count` kept bytes
                Sha512Stream& settled = hash.settled();
                settled.reset();
                hashing = count == 0 || hashPrefix(partial, count, settled);
                hashed = count;
                return true;
            }
            hash.add(data, static_cast<std::size_t>(count));
            hashed += count;
            return true;
        });
    kept = state.kept;
    if (response.status >= 200 && response.status <= 299) {
        if (hashing && hashed == file.size) digest = hash.settled().finish();
        return true;
    }
    // What stays for the next call (resumeDownload removed the file when nothing may).
    saveValidator(partial, state.validator, status);
    error = downloadFailure(response);
    return false;
}

}  // namespace

std::string partialKey(const ReleaseFile& file) {
    return toHex(Bytes(file.sha512.data(), file.sha512.size()));
}

std::filesystem::path partialDownloadPath(const std::filesystem::path& folder,
                                          const ReleaseFile& file, std::string_view prefix) {
    return folder / toPath(std::string(prefix) + partialKey(file));
}

std::uint64_t resumableBytes(const std::filesystem::path& versionsDir, const ReleaseFile& file) {
    const std::filesystem::path partial = partialDownloadPath(versionsDir, file);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(partial, ec))) return 0;
    if (readValidator(partial).empty()) return 0;
    const std::uintmax_t size = std::filesystem::file_size(partial, ec);
    return !ec && size < file.size ? size : 0;
}

bool downloadResumable(Http& http, const Release& release, const std::filesystem::path& folder,
                       InstallProgress& progress, std::string& error, const InstallStatusFn& status,
                       std::string_view prefix) {
    const ReleaseFile& file = release.file;
    const std::filesystem::path partial = partialDownloadPath(folder, file, prefix);
    // The partial file and its record are only ever this launcher's regular files: a link or a
    // pipe in their place is moved aside (a link's target is never written), and said so.
    for (const std::filesystem::path& path : {partial, resumeRecordPath(partial)}) {
        std::string notAFile;
        if (!setAsideUnlessRegular(path, notAFile)) status(notAFile);
    }
    startDownloadProgress(file, progress, status);

    for (int round = 0;; ++round) {
        std::uint64_t kept = 0;
        std::optional<Sha512Digest> digest;
        if (!transfer(http, release, partial, progress, error, kept, digest, status)) return false;
        if (kept > 0) {
            status("Continued " + file.name + " after " + formatSize(kept) +
                   " from an earlier download");
        }
        // The file is whole now: nothing is left to continue, whatever the check finds.
        saveValidator(partial, {}, status);
        if (checkDownloadedFile(partial, file, digest, progress, error, status)) break;
        removePartial(partial);
        // Continued bytes that do not add up (the file changed on the server behind the same
        // validator): once more from nothing.
        if (kept == 0 || round > 0 || error == kHttpCancelled) return false;
        status("The continued download of " + file.name +
               " did not match the signed entry; downloading it again");
        progress.phase = InstallPhase::downloading;
    }
    return true;
}

bool downloadBuild(Http& http, const Release& release, const std::filesystem::path& folder,
                   const std::filesystem::path& target, InstallProgress& progress,
                   std::string& error, const InstallStatusFn& status, std::string_view prefix) {
    if (!downloadResumable(http, release, folder, progress, error, status, prefix)) return false;
    std::error_code moveError;
    std::filesystem::rename(partialDownloadPath(folder, release.file, prefix), target, moveError);
    if (moveError) {
        removePartialDownload(folder, release.file, prefix);
        error = "Could not write to " + toUtf8(target) + ": " + moveError.message();
        return false;
    }
    return true;
}

bool markPaused(const std::filesystem::path& versionsDir, const ReleaseFile& file,
                std::string& error) {
    return writeFileAtomically(pausedMarkPath(partialDownloadPath(versionsDir, file)), "", error);
}

void clearPaused(const std::filesystem::path& versionsDir, const ReleaseFile& file) {
    std::error_code ignored;
    std::filesystem::remove(pausedMarkPath(partialDownloadPath(versionsDir, file)), ignored);
}

bool isPaused(const std::filesystem::path& versionsDir, const ReleaseFile& file) {
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(
        pausedMarkPath(partialDownloadPath(versionsDir, file)), ec));
}

void removePartialDownload(const std::filesystem::path& folder, const ReleaseFile& file,
                           std::string_view prefix) {
    removePartial(partialDownloadPath(folder, file, prefix));
}

int removeUnneededPartials(const std::filesystem::path& folder, const std::set<std::string>& needed,
                           std::string_view prefix) {
    std::vector<std::filesystem::path> unneeded;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = toUtf8(it->path().filename());
        if (!name.starts_with(prefix)) continue;
        std::string hex = name.substr(prefix.size());
        // The validator record and the pause mark go with their partial file.
        for (const std::string_view suffix : {kResumeSuffix, kPausedSuffix}) {
            if (hex.ends_with(suffix)) hex.resize(hex.size() - suffix.size());
        }
        if (!needed.contains(hex)) unneeded.push_back(it->path());
    }
    int removed = 0;
    for (const std::filesystem::path& path : unneeded) {
        std::error_code ignored;
        const std::string name = toUtf8(path.filename());
        if (std::filesystem::remove(path, ignored) && !ignored && !name.ends_with(kResumeSuffix) &&
            !name.ends_with(kPausedSuffix)) {
            ++removed;
        }
    }
    return removed;
}

}  // namespace launcher
