// The data folder, UTF-8 path conversion, the instance key and the crash-safe file helpers.
#include "base/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <system_error>

#include "base/log.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/open_external.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDataDirName = ".brickwald";

// Appends a suffix to the whole file name ("a.dat" becomes "a.dat.tmp").
fs::path withSuffix(const fs::path& path, const char* suffix) {
    fs::path result = path;
    result += suffix;
    return result;
}

}  // namespace

fs::path defaultDataDir() {
    for (const char* name : platform::userFolderVariables()) {
        std::optional<std::string> value = platform::environmentVariable(name);
        if (value && !value->empty()) return toPath(*value) / kDataDirName;
    }
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    return ec ? fs::path(kDataDirName) : cwd / kDataDirName;
}

fs::path resolveDataDir(const fs::path& fromOptions) {
    fs::path chosen = fromOptions.empty() ? defaultDataDir() : fromOptions;
    std::error_code ec;
    fs::path absolute = fs::absolute(chosen, ec);
    if (ec) absolute = chosen;
    fs::path normal = absolute.lexically_normal();
    // "dir/" and "dir" name the same folder; drop the trailing separator so that both give the
    // same instance key.
    if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
    return normal;
}

fs::path toPath(std::string_view utf8) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string toUtf8(const fs::path& path) {
    std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

platform::PrivateFolder makeDataFolderPrivate(const fs::path& dataDir) {
    std::error_code ec;
    bool launchers = fs::is_empty(dataDir, ec) && !ec;
    for (const char* name : {kLogFileName, kProfilesFileName, kAccountFileName, kVersionsDirName}) {
        launchers = launchers || fs::exists(dataDir / name, ec);
    }
    return platform::makePrivateFolder(dataDir, launchers);
}

fs::path resolvedFolder(const fs::path& folder) {
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(folder, ec);
    if (ec || resolved.empty()) return folder;
    if (!resolved.has_filename() && resolved.has_relative_path()) resolved = resolved.parent_path();
    return resolved;
}

std::uint64_t instanceKey(const fs::path& dataDir) {
    // FNV-1a over the lower-cased UTF-8 bytes, with a start value of our own. The value must never
    // change: launchers of different versions use it to find each other.
    std::uint64_t hash = 0x14650fb0739d0383ULL;
    for (char c : toUtf8(dataDir)) {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 'A' && byte <= 'Z') byte = static_cast<unsigned char>(byte - 'A' + 'a');
        hash = (hash ^ byte) * 0x100000001b3ULL;
    }
    return hash;
}

bool writeFileAtomically(const fs::path& path, std::string_view bytes, std::string& error,
                         FileAccess access) {
    std::error_code ec;
    fs::path parent = path.parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);  // a failure shows up at the open

    fs::path temporary = withSuffix(path, ".tmp");
    // A file left by a crash, or a link or pipe someone put in its place (removing a link leaves
    // its target alone): the temporary file is always a new one.
    if (!fs::is_directory(fs::symlink_status(temporary, ec))) fs::remove(temporary, ec);
    bool ok = false;
    if (access == FileAccess::ownerOnly) {
        errno = 0;
        ok = platform::writeOwnerOnlyFile(temporary, bytes);
        if (!ok) {
            error = "could not write a temporary file";
            if (errno != 0) error += ": " + std::generic_category().message(errno);
        }
    } else {
        std::FILE* file = platform::openFile(temporary, "wb");
        if (!file) {
            error = "could not create a temporary file: " + std::generic_category().message(errno);
            return false;
        }
        ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        ok = ok && std::fflush(file) == 0;
        ok = ok && platform::commitFile(file);
        if (!ok) error = "could not write: " + std::generic_category().message(errno);
        if (std::fclose(file) != 0 && ok) {
            error = "could not write: " + std::generic_category().message(errno);
            ok = false;
        }
    }
    if (ok) {
        fs::rename(temporary, path, ec);
        ok = !ec;
        if (!ok) error = "could not replace the file: " + ec.message();
    }
    if (!ok) {
        fs::remove(temporary, ec);
        return false;
    }
    // The rename lives in the folder's entries; commit those too so the new name survives a
    // power cut.
    platform::syncFolder(parent);
    error.clear();
    return true;
}

bool commitFileContents(const fs::path& path, std::string& error) {
    // Opened for update, never created or truncated, so its mode stays as it is.
    std::FILE* file = platform::openFile(path, "r+b");
    if (file == nullptr) {
        error = "could not open the file: " + std::generic_category().message(errno);
        return false;
    }
    const bool committed = platform::commitFile(file);
    if (std::fclose(file) == 0 && committed) return true;
    error = "could not commit the file to the disk";
    return false;
}

bool moveAside(const fs::path& path, fs::path& aside, std::string& error) {
    aside = withSuffix(path, ".damaged");
    std::error_code ec;
    fs::rename(path, aside, ec);
    if (!ec) return true;
    aside.clear();
    error = ec.message();
    return false;
}

bool setAsideUnlessRegular(const fs::path& path, std::string& error) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec || !fs::exists(status) || fs::is_regular_file(status)) return true;
    fs::path aside;
    std::string why;
    error = toUtf8(path) + " is not a regular file (" +
            (moveAside(path, aside, why) ? "kept as " + toUtf8(aside.filename())
                                         : "it could not be moved aside: " + why) +
            ")";
    return false;
}

bool readFileLimited(const fs::path& path, std::size_t maximum, std::string& out,
                     std::string& error) {
    out.clear();
    std::FILE* file = platform::openFile(path, "rb");
    if (!file) {
        error = "could not open the file: " + std::generic_category().message(errno);
        return false;
    }
    char buffer[65536];
    while (out.size() < maximum) {
        std::size_t want = std::min(sizeof buffer, maximum - out.size());
        std::size_t got = std::fread(buffer, 1, want, file);
        out.append(buffer, got);
        if (got < want) break;
    }
    std::fclose(file);
    return true;
}

bool isOpenableTarget(std::string_view target) {
    if (target.empty()) return false;
    if (toPath(target).is_absolute()) return true;
    // A scheme: a letter, then letters, digits, "+", "-" or "." up to the colon.
    const std::size_t colon = target.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    std::string scheme;
    for (char c : target.substr(0, colon)) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && !(other && !scheme.empty())) return false;
        scheme.push_back(letter && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return scheme == "http" || scheme == "https" || scheme == "file";
}

void openExternal(LauncherLog& log, const std::string& target) {
    if (!isOpenableTarget(target)) {
        log.logError("Could not open " + target + ": only web addresses and folders are opened");
        return;
    }
    std::string error;
    if (!platform::openWithSystem(target, error)) {
        log.logError("Could not open " + target + ": " + error);
    }
}

fs::path openExternalPrivately(LauncherLog& log, const std::string& address,
                               const fs::path& privateFolder) {
    if (!isOpenableTarget(address)) {
        log.logError("Could not open the login page: only web addresses are opened");
        return {};
    }
    std::string error;
    fs::path page;
    if (!platform::openPrivately(address, privateFolder, page, error)) {
        log.logError("Could not open the login page: " + error);
    }
    return page;
}

}  // namespace launcher
