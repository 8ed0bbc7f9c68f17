/*
 * Downloads a release's archive, checks its size and SHA-512, unpacks it beside the installed
 * versions and renames the result into place; it also removes installed versions and words
 * failures. runInstallTask wraps the steps into one result, which installFailureText can turn into
 * a message. The task and its result share an InstallProgress, where phase and byte counts are
 * written and the cancel flag is read. The order matters: nothing is unpacked before its digest
 * matches, and the version's folder appears only once the build is complete.
 */
#include "release/game_install.h"

#include <algorithm>
#include <system_error>

#include "app/files.h"
#include "app/log.h"
#include "app/text.h"
#include "crypto/crypto.h"
#include "crypto/random.h"
#include "net/http.h"
#include "platform/names.h"
#include "release/archive.h"
#include "release/version.h"

namespace launcher {

namespace {

// Downloads into `target` and checks size and SHA-512 against the signed entry.
bool downloadChecked(Http& http, const Release& release, const std::filesystem::path& target,
                     InstallProgress& progress, LauncherLog& log, std::string& error) {
    const ReleaseFile& file = release.file;
    // Phase 0 is downloading, 1 checking, and 2, set by install, unpacking.
    progress.phase = 0;
    progress.done = 0;
    progress.total = static_cast<std::int64_t>(file.size);
    log.logInfo("Downloading " + file.name + " (" + formatSize(file.size) + ")");
    HttpRequest request;
    request.url = release.download;
    const HttpResponse response =
        http.download(request, target, file.size, [&](std::uint64_t received, std::uint64_t) {
            progress.done = static_cast<std::int64_t>(received);
            return !progress.cancel.load();
        });
    if (response.status < 200 || response.status > 299) {
        // Status 0 means there was no HTTP answer, so the response's own error text is used; a 404
        // gives "The download failed (HTTP 404)".
        error = response.status != 0
                    ? "The download failed (HTTP " + std::to_string(response.status) + ")"
                    : response.error;
        return false;
    }
    progress.phase = 1;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(target, ec);
    if (ec || size != file.size) {
        // On failure file_size returns the largest uintmax_t, so the message shows 0 instead.
        error = "The download has the wrong size (" + std::to_string(ec ? 0 : size) +
                " bytes, expected " + std::to_string(file.size) + ")";
        return false;
    }
    const auto digest = sha512File(target, &progress.cancel);
    // A missing digest means either a cancel or a read failure; the flag tells which.
    if (!digest) {
        error = progress.cancel.load() ? "Cancelled" : "Could not read the download";
        return false;
    }
    // Reads as many bytes of file.sha512 as the digest has, so the entry must hold at least that
    // many.
    if (!std::equal(digest->begin(), digest->end(), file.sha512.begin())) {
        error = "The download is damaged or tampered with (SHA-512 mismatch)";
        return false;
    }
    log.logInfo("Verified " + file.name + " (SHA-512 matches the signed release entry)");
    return true;
}

// The folder holding the program: the unpack folder, or its one sub-folder.
std::filesystem::path buildRoot(const std::filesystem::path& unpacked) {
    std::error_code ec;
    if (std::filesystem::exists(unpacked / platform::gameProgramName(), ec)) return unpacked;
    std::filesystem::path only;
    int count = 0;
    // A folder that cannot be listed yields no entries, so the unpack folder itself is returned.
    // So it is with two or more entries; install then finds no program there and fails.
    for (const auto& entry : std::filesystem::directory_iterator(unpacked, ec)) {
        ++count;
        only = entry.path();
    }
    if (count == 1 && std::filesystem::is_directory(only, ec)) return only;
    return unpacked;
}

bool install(Http& http, const Release& release, const std::filesystem::path& versionsDir,
             InstallProgress& progress, LauncherLog& log, std::string& error, bool& already) {
    const std::string& version = release.version;
    // The version becomes a folder name below, so it is checked before any path is built from it.
    if (!isValidVersion(version)) {
        error = "Bad version name";
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(versionsDir, ec);
    // The random part keeps attempts apart. Both working paths lie in versionsDir, next to the
    // target, because a rename cannot cross file systems.
    const std::string hex = randomHex();
    const std::filesystem::path download =
        versionsDir / toPath(".download-" + hex + "-" + release.file.name);
    const std::filesystem::path unpack = versionsDir / toPath(".unpack-" + hex);
    auto cleanUp = [&] {
        // A separate error code leaves `ec` intact for the rename failure, whose message is read
        // after cleaning up.
        std::error_code ignored;
        std::filesystem::remove(download, ignored);
        std::filesystem::remove_all(unpack, ignored);
    };

    if (!downloadChecked(http, release, download, progress, log, error)) {
        cleanUp();
        return false;
    }
    progress.phase = 2;
    std::filesystem::create_directories(unpack, ec);
    if (!unpackArchive(download, unpack, error, gameUnpackLimits())) {
        cleanUp();
        return false;
    }
    const std::filesystem::path root = buildRoot(unpack);
    if (!std::filesystem::exists(root / platform::gameProgramName(), ec)) {
        cleanUp();
        error = std::string("The build has no ") + platform::gameProgramName();
        return false;
    }
    // Written before the rename, so a version's folder never appears without its entry.
    if (!writeFileAtomically(root / "entry.json", release.entry)) {
        cleanUp();
        error = "Could not write to " + toUtf8(root);
        return false;
    }
    const std::filesystem::path target = versionsDir / toPath(version);
    // An existing folder is kept and the new build discarded, which counts as success.
    if (std::filesystem::exists(target, ec)) {
        log.logInfo("Version " + version + " was already installed");
        already = true;
        cleanUp();
        return true;
    }
    std::filesystem::rename(root, target, ec);
    if (ec) {
        cleanUp();
        error = "Could not move the build into place: " + ec.message();
        return false;
    }
    log.logInfo("Installed version " + version);
    // If the build was a sub-folder, its emptied parent is still there to remove, as is the
    // archive.
    cleanUp();
    return true;
}

}  // namespace

InstallResult runInstallTask(Http& http, const Release& release,
                             const std::filesystem::path& versionsDir,
                             std::shared_ptr<InstallProgress> progress, bool background,
                             LauncherLog& log) {
    InstallResult result;
    result.release = release;
    result.background = background;
    result.success =
        install(http, release, versionsDir, *progress, log, result.error, result.alreadyInstalled);
    // A cancel that comes too late to stop the install leaves it a success. The flag is read
    // before the pointer is moved away.
    result.cancelled = !result.success && progress->cancel.load();
    result.progress = std::move(progress);
    return result;
}

std::string installFailureText(const InstallResult& result) {
    // Also looks at the live flag, which may have been set after the result was made.
    if (result.cancelled || (result.progress && result.progress->cancel.load())) {
        return "Download cancelled";
    }
    return "Could not install " + result.release.version + ": " + result.error;
}

bool removeInstalledVersion(const std::filesystem::path& versionsDir, const std::string& version,
                            LauncherLog& log) {
    // The name is joined to a path that is deleted with all its contents; an empty one would mean
    // versionsDir itself.
    if (!isValidVersion(version)) {
        log.logError("Could not remove Brickwald " + version + ": Bad version name");
        return false;
    }
    std::error_code ec;
    // A folder that does not exist is no error here, so removing a version twice succeeds both
    // times.
    std::filesystem::remove_all(versionsDir / toPath(version), ec);
    if (ec) {
        log.logError("Could not remove Brickwald " + version + ": " + ec.message());
        return false;
    }
    log.logInfo("Removed Brickwald " + version + ": no profile plays it any more");
    return true;
}

}  // namespace launcher
