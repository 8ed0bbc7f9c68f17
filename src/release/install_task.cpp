#include "release/install_task.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/files.h"
#include "base/log.h"
#include "base/version.h"
#include "crypto/random.h"
#include "net/http.h"
#include "platform/file_system.h"
#include "platform/names.h"
#include "platform/unpack_files.h"
#include "release/archive.h"
#include "release/installed_files.h"
#include "release/manifests.h"
#include "release/resumable_download.h"

namespace launcher {

namespace {

// The temporary names of an install in the versions folder (followed by randomHex).
constexpr std::string_view kDownloadPrefix = ".download-";
constexpr std::string_view kUnpackPrefix = ".unpack-";
// A damaged version set aside while its repaired build moves in.
constexpr std::string_view kAsidePrefix = ".old-";

// Removes the install's temporary download file and unpack folder when the job ends, whatever
// the outcome. Failures are ignored: the names can never be taken for installed versions.
class TemporaryNames {
public:
    TemporaryNames(std::filesystem::path download, std::filesystem::path unpack)
        : download(std::move(download)), unpack(std::move(unpack)) {}
    ~TemporaryNames() {
        std::error_code ignored;
        std::filesystem::remove(download, ignored);
        std::filesystem::remove_all(unpack, ignored);
    }
    TemporaryNames(const TemporaryNames&) = delete;
    TemporaryNames& operator=(const TemporaryNames&) = delete;

    const std::filesystem::path download;
    const std::filesystem::path unpack;
};

// The folder of the unpacked build: the unpack folder itself when the program is at its top,
// else its only entry when that is a folder, else the unpack folder.
std::filesystem::path findBuildRoot(const std::filesystem::path& unpack) {
    if (platform::anythingAt(unpack / platform::gameProgramName())) return unpack;
    std::error_code ec;
    std::filesystem::directory_iterator it(unpack, ec);
    if (ec || it == std::filesystem::directory_iterator()) return unpack;
    const std::filesystem::directory_entry only = *it;
    if (it.increment(ec); ec || it != std::filesystem::directory_iterator()) return unpack;
    return only.is_directory(ec) && !only.is_symlink(ec) ? only.path() : unpack;
}

// True when `root` holds the game program as a regular file; else false with the reason in
// `problem`. What the program holds is the signed build's business: its bytes were checked
// against the entry's SHA-512.
bool checkProgram(const std::filesystem::path& root, std::string& problem) {
    const std::string name = platform::gameProgramName();
    const std::filesystem::path program = root / name;
    std::error_code ec;
    if (std::filesystem::symlink_status(program, ec).type() !=
        std::filesystem::file_type::regular) {
        problem = "The build has no " + name;
        return false;
    }
    return true;
}

// Puts `root` in the place of the installed `target`: the old folder is set aside under a
// temporary name, the new one renamed in, the old one removed (or put back on failure).
bool replaceVersion(const std::filesystem::path& root, const std::filesystem::path& target,
                    const std::filesystem::path& versionsDir, std::string& error) {
    const std::filesystem::path aside =
        versionsDir / toPath(std::string(kAsidePrefix) + randomHex());
    std::error_code ec;
    std::filesystem::rename(target, aside, ec);
    if (ec) {
        error = "Could not move the damaged version aside: " + ec.message();
        return false;
    }
    std::filesystem::rename(root, target, ec);
    if (ec) {
        error = "Could not move the build into place: " + ec.message();
        std::error_code ignored;
        std::filesystem::rename(aside, target, ignored);
        return false;
    }
    platform::syncFolder(versionsDir);
    std::error_code ignored;
    std::filesystem::remove_all(aside, ignored);
    return true;
}

// The install's steps once its result record is set up; false with `result.error` set on failure.
bool install(Http& http, const std::filesystem::path& versionsDir, InstallResult& result,
             LauncherLog& log, const FreeSpaceFn& freeSpace, bool repair) {
    const Release& release = result.release;
    InstallProgress& progress = *result.progress;
    const std::string& version = release.version;
    const InstallStatusFn status = [&log](const std::string& text) { log.logInfo(text); };
    auto fail = [&result](std::string text) {
        result.error = std::move(text);
        return false;
    };

    if (!isValidVersion(version)) return fail("Bad version name");
    std::error_code ignored;
    std::filesystem::create_directories(versionsDir, ignored);  // a failure shows up below

    const std::uint64_t needed =
        installSpaceNeeded(release.file.size, resumableBytes(versionsDir, release.file));
    if (std::string short_; !checkFreeSpace(versionsDir, needed, freeSpace, short_)) {
        result.noSpace = true;
        return fail(short_);
    }

    const std::string hex = randomHex();
    TemporaryNames temporary(
        versionsDir / toPath(std::string(kDownloadPrefix) + hex + "-" + release.file.name),
        versionsDir / toPath(std::string(kUnpackPrefix) + hex));

    // The download lives under a name made of the file's signed SHA-512 until it is verified, so
    // that a cut one is continued by the next install of the same file; verified, it takes the
    // install's own name (whose ending tells the archive's type).
    std::string error;
    if (!downloadBuild(http, release, versionsDir, temporary.download, progress, error, status)) {
        return fail(error);
    }
    if (progress.cancel.load()) return fail(kHttpCancelled);

    progress.phase = InstallPhase::unpacking;
    platform::makeFolder(temporary.unpack);  // when it failed, unpacking says so
    UnpackLimits limits = gameUnpackLimits();
    limits.cancel = &progress.cancel;    // raised at shutdown: a long unpacking stops too
    std::vector<InstalledFile> written;  // hashed as unpacked: the list below reads nothing again
    limits.written = &written;
    if (!unpackArchive(temporary.download, temporary.unpack, error, limits)) {
        return fail(error);
    }
    // The archive is no longer needed; free its space before the build moves into place.
    std::filesystem::remove(temporary.download, ignored);

    const std::filesystem::path root = findBuildRoot(temporary.unpack);
    if (std::string problem; !checkProgram(root, problem)) return fail(problem);
    // Every unpacked file and folder goes to the disk now, before the rename, so that a power cut
    // leaves the version complete or absent.
    if (!writeFileAtomically(root / kEntryFileName, release.entry, error)) {
        return fail("Could not write to " + toUtf8(root) + ": " + error);
    }
    // What "Verify files" checks the version against later.
    const std::u8string rootName = root.lexically_relative(temporary.unpack).generic_u8string();
    const std::vector<InstalledFile> files = fileListOfUnpacked(
        std::move(written),
        root == temporary.unpack ? std::string() : std::string(rootName.begin(), rootName.end()));
    if (!writeFileList(root, files, error)) {
        return fail("Could not write to " + toUtf8(root) + ": " + error);
    }
    if (!platform::commitUnpackedTree(temporary.unpack)) {
        return fail("Could not write to " + toUtf8(root));
    }
    if (progress.cancel.load()) return fail(kHttpCancelled);

    const std::filesystem::path target = versionsDir / toPath(version);
    if (repair && platform::anythingAt(target)) {
        if (!replaceVersion(root, target, versionsDir, error)) return fail(error);
        status("Repaired version " + version);
        result.repaired = true;
        return true;
    }
    if (platform::anythingAt(target)) {
        status("Version " + version + " was already installed");
        result.alreadyInstalled = true;
        return true;
    }
    std::error_code renameError;
    std::filesystem::rename(root, target, renameError);
    if (renameError) return fail("Could not move the build into place: " + renameError.message());
    platform::syncFolder(versionsDir);
    status("Installed version " + version);
    return true;
}

}  // namespace

InstallResult runInstallTask(Http& http, const Release& release,
                             const std::filesystem::path& versionsDir,
                             std::shared_ptr<InstallProgress> progress, bool background,
                             LauncherLog& log, const FreeSpaceFn& freeSpace) {
    InstallResult result;
    result.release = release;
    result.progress = progress ? std::move(progress) : std::make_shared<InstallProgress>();
    result.background = background;
    result.success = install(http, versionsDir, result, log, freeSpace, false);
    result.cancelled = !result.success && result.progress->cancel.load();
    return result;
}

InstallResult runRepairTask(Http& http, const Release& release,
                            const std::filesystem::path& versionsDir,
                            std::shared_ptr<InstallProgress> progress, LauncherLog& log,
                            const FreeSpaceFn& freeSpace) {
    InstallResult result;
    result.release = release;
    result.progress = progress ? std::move(progress) : std::make_shared<InstallProgress>();
    result.success = install(http, versionsDir, result, log, freeSpace, true);
    result.cancelled = !result.success && result.progress->cancel.load();
    return result;
}

std::string installFailureText(const InstallResult& result) {
    if (result.cancelled || (result.progress && result.progress->cancel.load())) {
        return "Download cancelled";
    }
    if (result.noSpace) return result.error;
    return "Could not install " + result.release.version + ": " + result.error;
}

int removeInstallLeftovers(const std::filesystem::path& versionsDir) {
    std::vector<std::filesystem::path> leftovers;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(versionsDir, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = toUtf8(it->path().filename());
        if (name.starts_with(kDownloadPrefix) || name.starts_with(kUnpackPrefix) ||
            name.starts_with(kAsidePrefix)) {
            leftovers.push_back(it->path());
        }
    }
    int removed = 0;
    for (const std::filesystem::path& path : leftovers) {
        std::error_code ignored;
        if (std::filesystem::remove_all(path, ignored) > 0 && !ignored) ++removed;
    }
    return removed;
}

bool removeInstalledVersion(const std::filesystem::path& versionsDir, const std::string& version,
                            LauncherLog& log) {
    std::string reason;
    if (!isValidVersion(version)) {
        reason = "Bad version name";
    } else {
        std::error_code ec;
        std::filesystem::remove_all(versionsDir / toPath(version), ec);
        if (ec) reason = ec.message();
    }
    if (!reason.empty()) {
        log.logError("Could not remove Brickwald " + version + ": " + reason);
        return false;
    }
    log.logInfo("Removed Brickwald " + version + ": no profile plays it any more");
    return true;
}

}  // namespace launcher
