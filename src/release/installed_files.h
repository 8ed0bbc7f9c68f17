// The list of files an install unpacked, and the check of an installed version against it.
//
// At install the launcher records the size and SHA-512 of every file of the build in
// "launcher_files.dat" beside "entry.json", a record file (base/record_file.h) of kind "LFIL":
//   tag 1, repeated: one file, a nested record of
//     tag 1  its path below the version folder, UTF-8, "/" between folders
//     tag 2  its size in bytes (varint)
//     tag 3  its SHA-512 (64 bytes)
// The list and "entry.json" are not in the list. A version installed before lists existed has no
// list; verifying it says so.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "crypto/crypto.h"

namespace launcher {

inline constexpr const char* kFileListName = "launcher_files.dat";

struct InstalledFile {
    std::string path;  // below the version folder, "/" between folders
    std::uint64_t size = 0;
    Sha512Digest sha512{};
};

// Every regular file below `root` except "entry.json" and the list, sorted by path, with size
// and SHA-512. Anything else than files and folders (a link, a device) is listed as a file of
// size 0 with an all-zero digest, so that it never matches. False with `error` set when a file
// cannot be read or `cancel` was set.
bool listInstalledFiles(const std::filesystem::path& root, std::vector<InstalledFile>& files,
                        std::string& error, const std::atomic<bool>* cancel = nullptr);

// The list of a build from what its unpacking wrote (UnpackLimits::written, paths below the
// unpack folder): `root` is the build's folder below the unpack folder ("" for the unpack folder
// itself, else its one top folder, "/" between folders). Paths are made relative to it, the list's
// own files are left out, and the list is sorted by path: what listInstalledFiles would give for
// the build, without reading its files again.
std::vector<InstalledFile> fileListOfUnpacked(std::vector<InstalledFile> written,
                                              const std::string& root);

// Writes the list into root / "launcher_files.dat" (atomically). False when it cannot, with the
// reason in `error`.
[[nodiscard]] bool writeFileList(const std::filesystem::path& root,
                                 const std::vector<InstalledFile>& files, std::string& error);

enum class FileListStatus { read, missing, damaged };
FileListStatus readFileList(const std::filesystem::path& root, std::vector<InstalledFile>& files);

// What verifying one installed version found.
struct VerifyReport {
    FileListStatus list = FileListStatus::read;
    std::vector<std::string> missing;  // listed, not there
    std::vector<std::string> changed;  // there, other size or bytes
    std::vector<std::string> added;    // there, not listed
    std::string error;                 // the folder could not be read or the check was cancelled
    bool clean() const {
        return list == FileListStatus::read && error.empty() && missing.empty() &&
               changed.empty() && added.empty();
    }
};

// Compares the files of `versionFolder` with its list.
VerifyReport verifyInstalledFiles(const std::filesystem::path& versionFolder,
                                  const std::atomic<bool>* cancel = nullptr);

}  // namespace launcher
