// The launcher's self-update on the file level: the candidate, the extraction, the write check,
// the swap, the clean-up and the update job that strings them together.
#include "release/launcher_update.h"

#include <cstdint>
#include <mutex>
#include <set>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/files.h"
#include "base/log.h"
#include "base/version.h"
#include "crypto/random.h"
#include "platform/file_system.h"
#include "platform/names.h"
#include "platform/self_program.h"
#include "release/archive.h"
#include "release/resumable_download.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

// Removes a file (a folder only when it is empty); errors are ignored.
void removeQuietly(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

// The first bytes of a file (at most `count`); fewer when the file is shorter or unreadable.
std::vector<std::uint8_t> firstBytes(const fs::path& path, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    std::FILE* file = platform::openFile(path, "rb");
    if (file == nullptr) return {};
    bytes.resize(std::fread(bytes.data(), 1, count, file));
    std::fclose(file);
    return bytes;
}

// True when a normalized archive path names the launcher program at the top or inside one
// folder. The name must match exactly, letter case included.
bool isLauncherMember(std::string_view path, std::string_view name) {
    const std::size_t slash = path.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (last != name) return false;
    if (slash == std::string_view::npos) return true;
    return path.substr(0, slash).find('/') == std::string_view::npos;
}

// True for the 12 lower-case hex digits of a randomHex.
bool isRandomHex(std::string_view text) {
    if (text.size() != 12) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// stem + ".old" + ext, or stem + ".old-" + 12 hex digits + ext: the names the swap gives old
// launchers. Nothing else that merely starts alike is taken for one.
bool isOldLauncherName(const std::string& name, const std::string& oldPrefix,
                       const std::string& extension) {
    if (!name.starts_with(oldPrefix) || !name.ends_with(extension) ||
        name.size() < oldPrefix.size() + extension.size()) {
        return false;
    }
    const std::string middle =
        name.substr(oldPrefix.size(), name.size() - oldPrefix.size() - extension.size());
    if (middle.empty()) return true;
    return middle[0] == '-' && isRandomHex(std::string_view(middle).substr(1));
}

// The names of an update's files beside the launcher (after kLauncherUpdatePrefix): h + "-" +
// the release file's name (the verified download), h + "-new" (the new program),
// "probe-" + h (the write probe) and "install-" + h (the copy an install puts in place). Unpack
// folders are not among them: only the run that made one removes it. Nor is the partial download
// ("partial-" + a SHA-512), which the next update continues.
bool isUpdateFileName(std::string_view name) {
    if (!name.starts_with(kLauncherUpdatePrefix)) return false;
    name.remove_prefix(std::string_view(kLauncherUpdatePrefix).size());
    for (std::string_view kind : {"probe-", "install-"}) {
        if (name.starts_with(kind)) return isRandomHex(name.substr(kind.size()));
    }
    return name.size() > 13 && isRandomHex(name.substr(0, 12)) && name[12] == '-';
}

// A regular file or a link, never a folder: what the clean-up may delete by its name.
bool isFileOrLink(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    return !ec && (fs::is_regular_file(status) || fs::is_symlink(status));
}

// Unpack folders this process made whose removal failed (a file in them still in use): the
// clean-up tries them again. Guarded by unpackMutex (the installs worker and the UI thread).
std::mutex unpackMutex;
std::set<fs::path>& unpackFoldersLeft() {
    static std::set<fs::path> folders;
    return folders;
}

// Removes an unpack folder this process made; one that cannot go yet is remembered.
void removeUnpackFolder(const fs::path& folder) {
    std::error_code ec;
    fs::remove_all(folder, ec);
    std::lock_guard lock(unpackMutex);
    if (ec && fs::exists(fs::symlink_status(folder, ec))) {
        unpackFoldersLeft().insert(folder);
    } else {
        unpackFoldersLeft().erase(folder);
    }
}

}  // namespace

std::optional<Release> findLauncherCandidate(const Manifest& manifest,
                                             const std::string& ownVersion) {
    if (!isValidVersion(ownVersion)) return std::nullopt;
    std::optional<Release> best;
    for (const Release& release : manifest.releases) {
        if (release.kind != "launcher") continue;
        if (compareVersions(release.version, ownVersion) <= 0) continue;
        if (!best || isNewerRelease(release, *best)) best = release;
    }
    return best;
}

bool unpackLauncherProgram(const fs::path& archive, const fs::path& folder,
                           std::string_view programName, fs::path& program, std::string& error) {
    std::vector<std::string> accepted;
    UnpackLimits limits = launcherUnpackLimits([&accepted, programName](std::string_view path) {
        if (!isLauncherMember(path, programName)) return false;
        accepted.emplace_back(path);
        return true;
    });
    if (!unpackArchive(archive, folder, error, limits)) return false;
    if (accepted.empty()) {
        error = "The archive has no " + std::string(programName);
        return false;
    }
    if (accepted.size() > 1) {
        error = "The archive has more than one " + std::string(programName);
        return false;
    }
    program = folder / toPath(accepted.front());
    return true;
}

bool extractLauncher(const fs::path& archive, const fs::path& target, std::string& error) {
    const fs::path unpackFolder =
        target.parent_path() / (std::string(kLauncherUpdatePrefix) + "unpack-" + randomHex());
    std::error_code ec;
    if (!fs::create_directory(unpackFolder, ec)) {
        error = "Could not create the unpack folder: " + ec.message();
        return false;
    }

    fs::path extracted;
    bool ok = unpackLauncherProgram(archive, unpackFolder, platform::launcherProgramName(),
                                    extracted, error);
    if (ok) {
        if (!platform::isNativeProgram(firstBytes(extracted, 4))) {
            error = "The archive's launcher is not a program for this system";
            ok = false;
        } else {
            // Archives do not always carry the execute rights; the launcher needs them where
            // the system has them.
            fs::permissions(extracted,
                            fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                            fs::perm_options::add, ec);
            ec.clear();
            fs::remove(target, ec);
            ec.clear();
            fs::rename(extracted, target, ec);
            if (ec) {
                error = "Could not move the new launcher next to the old one: " + ec.message();
                ok = false;
            }
        }
    }
    removeUnpackFolder(unpackFolder);
    return ok;
}

bool canUpdateSelf(const fs::path& launcherPath, std::string& reason) {
    std::error_code ec;
    if (launcherPath.empty() || !fs::is_regular_file(launcherPath, ec)) {
        reason = "can't tell where the launcher is";
        return false;
    }
    const fs::path folder = launcherPath.parent_path();
    const fs::path probe = folder / (std::string(kLauncherUpdatePrefix) + "probe-" + randomHex());
    std::FILE* file = platform::openFile(probe, "wb");
    if (file == nullptr) {
        reason = "its folder (" + toUtf8(folder) + ") is read-only";
        return false;
    }
    std::fclose(file);
    fs::remove(probe, ec);
    return true;
}

fs::path oldLauncherPath(const fs::path& launcherPath) {
    return launcherPath.parent_path() / (launcherPath.stem().native() + fs::path(".old").native() +
                                         launcherPath.extension().native());
}

bool replaceRunningLauncher(const fs::path& launcherPath, const fs::path& newFile,
                            std::string& error) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(newFile, ec)) || fs::file_size(newFile, ec) == 0 ||
        ec) {
        error = "The new launcher is missing";
        return false;
    }
    // The new program's bytes reach the disk before any rename: a power cut after the renames
    // must not leave an empty or partial launcher under the launcher's name.
    if (std::string why; !commitFileContents(newFile, why)) {
        error = "Could not write the new launcher to the disk: " + why;
        return false;
    }
    const fs::path folder = launcherPath.parent_path();
    const fs::path stem = launcherPath.stem();
    const fs::path extension = launcherPath.extension();
    const fs::path old = oldLauncherPath(launcherPath);

    if (fs::exists(fs::symlink_status(old, ec))) {
        ec.clear();
        if (!isFileOrLink(old)) {
            // A folder of that name is the player's: it stays, and the swap stops here.
            error = "Could not clear " + toUtf8(old.filename()) + ": a folder has that name";
            return false;
        }
        if (!fs::remove(old, ec) || ec) {
            // Typically the launcher before last still runs from it: move it out of the way.
            const fs::path aside =
                folder /
                (stem.native() + toPath(".old-" + randomHex()).native() + extension.native());
            ec.clear();
            fs::rename(old, aside, ec);
            if (ec) {
                error = "Could not clear " + toUtf8(old.filename()) + ": " + ec.message();
                return false;
            }
        }
    }
    if (platform::canReplaceRunningProgram()) {
        // Keep the running launcher under the ".old" name by a second link, then let the new
        // file take the launcher's name in one rename: the name never points at nothing, even
        // when the process is killed between the steps.
        fs::create_hard_link(launcherPath, old, ec);
        if (!ec) {
            fs::rename(newFile, launcherPath, ec);
            if (!ec) {
                platform::syncFolder(folder);
                return true;
            }
            error = "Could not put the new launcher in place: " + ec.message();
            std::error_code undo;
            fs::remove(old, undo);
            return false;
        }
        ec.clear();
    }
    fs::rename(launcherPath, old, ec);
    if (ec) {
        error = "Could not move the running launcher aside: " + ec.message();
        return false;
    }
    fs::rename(newFile, launcherPath, ec);
    if (ec) {
        error = "Could not put the new launcher in place: " + ec.message();
        std::error_code undo;
        fs::rename(old, launcherPath, undo);
        return false;
    }
    platform::syncFolder(folder);
    return true;
}

bool cleanUpOldLaunchers(const fs::path& launcherPath, bool keepUpdateFiles) {
    const fs::path folder = launcherPath.parent_path();
    const std::string oldPrefix = toUtf8(launcherPath.stem()) + ".old";
    const std::string extension = toUtf8(launcherPath.extension());
    const std::string ownName = toUtf8(launcherPath.filename());
    bool found = false;
    std::error_code ec;
    std::vector<fs::path> doomed;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path entry = it->path();
        const std::string name = toUtf8(entry.filename());
        if (name == ownName || !isFileOrLink(entry)) continue;
        if (isOldLauncherName(name, oldPrefix, extension)) {
            doomed.push_back(entry);
            found = true;
        } else if (!keepUpdateFiles && isUpdateFileName(name)) {
            doomed.push_back(entry);
        }
    }
    for (const fs::path& path : doomed)
        removeQuietly(path);
    if (!keepUpdateFiles) {
        std::set<fs::path> left;
        {
            std::lock_guard lock(unpackMutex);
            left = unpackFoldersLeft();
        }
        for (const fs::path& unpack : left) {
            if (unpack.parent_path() == folder) removeUnpackFolder(unpack);
        }
    }
    return found;
}

namespace {

// The files an unpack folder left by an earlier run holds, when they are all it holds and all are
// what an unpack writes there: the launcher program, at the top or in one folder (and those
// folders). Nothing when anything else is in it.
std::optional<std::vector<fs::path>> unpackFolderContents(const fs::path& unpack) {
    const fs::path programName = toPath(platform::launcherProgramName());
    std::vector<fs::path> contents;
    std::error_code ec;
    for (fs::directory_iterator it(unpack, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::file_status status = it->symlink_status(ec);
        if (fs::is_regular_file(status) && it->path().filename() == programName) {
            contents.push_back(it->path());
            continue;
        }
        if (!fs::is_directory(status)) return std::nullopt;
        for (fs::directory_iterator inner(it->path(), ec), last; !ec && inner != last;
             inner.increment(ec)) {
            if (!fs::is_regular_file(inner->symlink_status(ec)) ||
                inner->path().filename() != programName) {
                return std::nullopt;
            }
            contents.push_back(inner->path());
        }
        contents.push_back(it->path());  // after what it holds
    }
    if (ec) return std::nullopt;
    return contents;
}

}  // namespace

void removeUpdateLeftovers(const fs::path& launcherPath) {
    cleanUpOldLaunchers(launcherPath);
    const fs::path folder = launcherPath.parent_path();
    removeUnneededPartials(folder, {}, kLauncherPartialPrefix);
    const std::string unpackPrefix = std::string(kLauncherUpdatePrefix) + "unpack-";
    std::error_code ec;
    std::vector<fs::path> unpackFolders;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = toUtf8(it->path().filename());
        if (name.starts_with(unpackPrefix) &&
            isRandomHex(std::string_view(name).substr(unpackPrefix.size())) &&
            fs::is_directory(it->symlink_status(ec))) {
            unpackFolders.push_back(it->path());
        }
    }
    for (const fs::path& unpack : unpackFolders) {
        const std::optional<std::vector<fs::path>> contents = unpackFolderContents(unpack);
        if (!contents) continue;
        // fs::remove takes a folder only when it is empty: nothing but these files can go.
        for (const fs::path& path : *contents)
            fs::remove(path, ec);
        fs::remove(unpack, ec);
    }
}

bool restoreInterruptedSwap(const fs::path& launcherPath) {
    std::error_code ec;
    const fs::path old = oldLauncherPath(launcherPath);
    if (fs::exists(fs::symlink_status(launcherPath, ec)) ||
        !fs::is_regular_file(fs::symlink_status(old, ec))) {
        return false;
    }
    fs::rename(old, launcherPath, ec);
    if (ec) return false;
    platform::syncFolder(launcherPath.parent_path());
    return true;
}

std::optional<fs::path> swappedOutOf(const fs::path& launcherPath) {
    // "brickwald-launcher.old.exe" (the ".old" before the extension) or, for a program without
    // an extension, "brickwald-launcher.old".
    const fs::path folder = launcherPath.parent_path();
    std::optional<fs::path> own;
    if (launcherPath.extension() == ".old" && launcherPath.stem() != "") {
        own = folder / launcherPath.stem();
    } else {
        const std::string stem = toUtf8(launcherPath.stem());
        constexpr std::string_view kOld = ".old";
        if (stem.ends_with(kOld) && stem.size() > kOld.size()) {
            own = folder / (toPath(stem.substr(0, stem.size() - kOld.size())).native() +
                            launcherPath.extension().native());
        }
    }
    if (own && oldLauncherPath(*own) != launcherPath) own.reset();
    return own;
}

LauncherUpdateResult runLauncherUpdateTask(Http& http, const Release& release,
                                           const fs::path& launcherPath,
                                           std::shared_ptr<InstallProgress> progress,
                                           LauncherLog& log) {
    LauncherUpdateResult result;
    result.version = release.version;
    std::string reason;
    if (!canUpdateSelf(launcherPath, reason)) {
        result.error = "The launcher can't update itself: " + reason;
        return result;
    }
    const fs::path folder = launcherPath.parent_path();
    // Only this release's partial download is worth continuing.
    removeUnneededPartials(folder, {partialKey(release.file)}, kLauncherPartialPrefix);
    const std::string hex = randomHex();
    const fs::path download =
        folder / toPath(std::string(kLauncherUpdatePrefix) + hex + "-" + release.file.name);
    const fs::path newFile = folder / toPath(std::string(kLauncherUpdatePrefix) + hex + "-new");
    auto fail = [&](std::string text) {
        removeQuietly(download);
        removeQuietly(newFile);
        result.error = std::move(text);
        return result;
    };

    // The road game installs take: a cut download stays beside the launcher under its partial
    // name for the next attempt to continue.
    std::string error;
    if (!downloadBuild(
            http, release, folder, download, *progress, error,
            [&log](const std::string& text) { log.logInfo(text); }, kLauncherPartialPrefix)) {
        return fail(error);
    }
    progress->phase = InstallPhase::unpacking;
    if (!extractLauncher(download, newFile, error)) return fail(error);
    if (!replaceRunningLauncher(launcherPath, newFile, error)) return fail(error);
    log.logInfo("Installed launcher " + release.version + " as " + toUtf8(launcherPath));
    removeQuietly(download);
    result.success = true;
    return result;
}

}  // namespace launcher
