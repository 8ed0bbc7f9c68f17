// Creating unpacked files and folders: parents first, never over anything already there, and
// never two names that a case-insensitive file system would take for one.
#include <functional>
#include <string>

#include "release/archive.h"

namespace launcher {

namespace {

std::uint64_t hashExact(std::string_view path) {
    return std::hash<std::string_view>{}(path);
}

std::uint64_t hashFolded(std::string_view path) {
    std::string folded(path);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return std::hash<std::string_view>{}(folded);
}

// Creates every folder of `path` up to and including the component that ends at `end` (the
// whole path when `end` is its size). False when one of them cannot be made, or when its name
// matches an earlier file.
bool makeFolders(const std::filesystem::path& folder, std::string_view path, std::size_t end,
                 UnpackedNames& names) {
    std::size_t next = 0;
    while (next < end) {
        std::size_t slash = path.find('/', next);
        if (slash == std::string_view::npos || slash > end) slash = end;
        std::string_view prefix = path.substr(0, slash);
        next = slash + 1;
        if (names.hasExactFolder(prefix)) continue;
        if (names.hasFile(prefix)) return false;
        if (!platform::makeFolder(platform::joinUtf8(folder, prefix))) return false;
        names.addFolder(prefix);
    }
    return true;
}

}  // namespace

bool UnpackedNames::hasFile(std::string_view path) const {
    return files_.contains(hashFolded(path));
}

bool UnpackedNames::hasFolder(std::string_view path) const {
    return folders_.contains(hashFolded(path));
}

bool UnpackedNames::hasExactFolder(std::string_view path) const {
    return exactFolders_.contains(hashExact(path));
}

void UnpackedNames::addFile(std::string_view path) {
    files_.insert(hashFolded(path));
}

void UnpackedNames::addFolder(std::string_view path) {
    folders_.insert(hashFolded(path));
    exactFolders_.insert(hashExact(path));
}

bool createUnpackedFile(const std::filesystem::path& folder, std::string_view path,
                        platform::NewFile& out, std::string& error, UnpackedNames& names,
                        bool executable) {
    std::string text(path);
    std::size_t lastSlash = path.rfind('/');
    if (lastSlash != std::string_view::npos && !makeFolders(folder, path, lastSlash, names)) {
        error = "Could not create the folder for " + text;
        return false;
    }
    std::filesystem::path target = platform::joinUtf8(folder, path);
    if (target.empty()) {
        error = "Could not write " + text;
        return false;
    }
    if (names.hasFile(path) || names.hasFolder(path) || platform::anythingAt(target)) {
        error = "The archive has " + text + " twice";
        return false;
    }
    switch (out.create(target, executable)) {
        case platform::NewFileStatus::created:
            names.addFile(path);
            return true;
        case platform::NewFileStatus::exists:
            error = "The archive has " + text + " twice";
            return false;
        case platform::NewFileStatus::failed:
            break;
    }
    error = "Could not write " + text;
    return false;
}

bool createUnpackedFolder(const std::filesystem::path& folder, std::string_view path,
                          std::string& error, UnpackedNames& names) {
    if (!makeFolders(folder, path, path.size(), names)) {
        error = "Could not create the folder " + std::string(path);
        return false;
    }
    return true;
}

}  // namespace launcher
