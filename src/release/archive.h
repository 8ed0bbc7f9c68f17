// Unpacking build archives (zip, tar.gz) into a fresh, empty folder, safely: every member name is
// checked before anything is written, nothing leaves the folder, links and device files are
// refused, nothing that exists is overwritten, and sizes and counts are bounded.
//
// Memory stays bounded whatever the archive's size: members are streamed to disk in pieces. A
// tar.gz takes one 256 KiB read buffer, the inflate window and a 512-byte tar header, and its
// writing thread's blocks; a zip takes about 640 KiB per thread inflating its members (one per
// core the process may use, at most 8: two 256 KiB pieces, two 64 KiB read windows, the inflate
// window), and a bounded number of members waiting for one.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/unpack_files.h"
#include "release/installed_files.h"

namespace launcher {

struct UnpackLimits {
    std::uint64_t maxFileBytes = 0;   // the largest size one member may have
    std::uint64_t maxTotalBytes = 0;  // the largest sum of the sizes of the members written
    std::uint32_t maxEntries = 0;     // the largest number of members (zip) or headers (tar)
    // When set, only files whose normalized path it accepts are written, and folders are never
    // created for their own sake.
    std::function<bool(std::string_view)> filter;
    // When set and raised, the unpacking stops with "Cancelled" before the next member or piece
    // (an install cancelled at shutdown). Borrowed: it outlives the unpacking.
    const std::atomic<bool>* cancel = nullptr;
    // When set, receives every file written: its normalized path, size and SHA-512, hashed as
    // the bytes were written (in the order written). Borrowed: it outlives the unpacking.
    std::vector<InstalledFile>* written = nullptr;
};

inline constexpr std::uint64_t kGameMaxFileBytes = 2147483648ull;   // 2 GiB
inline constexpr std::uint64_t kGameMaxTotalBytes = 4294967296ull;  // 4 GiB
inline constexpr std::uint64_t kLauncherMaxBytes = 268435456ull;    // 256 MiB, per file and total
inline constexpr std::uint32_t kMaxArchiveEntries = 20000;

// The limits for a game build: 2 GiB per member, 4 GiB in all, 20,000 members, no filter.
UnpackLimits gameUnpackLimits();
// The limits for a launcher build: 256 MiB per member and in all, 20,000 members, and the
// predicate choosing the files to take out.
UnpackLimits launcherUnpackLimits(std::function<bool(std::string_view)> filter);

// Unpacks a ".zip", ".tar.gz" or ".tgz" file (by its name, ignoring ASCII case) into `folder`,
// which must exist and be empty. The caller creates the folder and removes it whatever the
// result: on failure it may hold part of the archive. False with `error` set on any failure.
bool unpackArchive(const std::filesystem::path& archive, const std::filesystem::path& folder,
                   std::string& error, const UnpackLimits& limits);
bool unpackZip(const std::filesystem::path& archive, const std::filesystem::path& folder,
               std::string& error, const UnpackLimits& limits);
bool unpackTarGz(const std::filesystem::path& archive, const std::filesystem::path& folder,
                 std::string& error, const UnpackLimits& limits);

// Checks a member name (bytes as stored) and gives its normalized form: components joined with
// "/", without empty and "." components. False for names that could leave the folder or that a
// Windows file system cannot hold ("..", absolute, "\\", ":", reserved device names, control
// bytes, components ending in "." or space). An empty name is accepted as an empty path.
bool safeArchivePath(std::string_view name, std::string& normalized);

// The names written so far in one unpacking, folded to ASCII lower case, so that members that
// differ only in letter case are refused on every file system, as a case-insensitive one would.
// Holds 64-bit hashes only: a hash clash can refuse a sound archive (about one chance in 10^10
// for 20,000 names) but never lets a real collision through.
class UnpackedNames {
public:
    bool hasFile(std::string_view path) const;
    bool hasFolder(std::string_view path) const;
    bool hasExactFolder(std::string_view path) const;
    void addFile(std::string_view path);
    void addFolder(std::string_view path);

private:
    std::unordered_set<std::uint64_t> files_;
    std::unordered_set<std::uint64_t> folders_;       // folded
    std::unordered_set<std::uint64_t> exactFolders_;  // as spelled: made already, skip the mkdir
};

// Creates the parent folders of `path` (normalized, UTF-8) inside `folder` and a new file there
// for writing. Nothing already there is opened or replaced; a name that matches an earlier file
// or folder of `names` in ASCII case counts as already there. `executable` asks for execute
// rights where the platform has them.
// Errors: "Could not create the folder for " + path, "The archive has " + path + " twice",
// "Could not write " + path.
bool createUnpackedFile(const std::filesystem::path& folder, std::string_view path,
                        platform::NewFile& out, std::string& error, UnpackedNames& names,
                        bool executable = false);
// Creates a folder member (and its parents) inside `folder`. Error: "Could not create the folder "
// + path.
bool createUnpackedFolder(const std::filesystem::path& folder, std::string_view path,
                          std::string& error, UnpackedNames& names);

// The text of an unpacking stopped by UnpackLimits::cancel.
inline constexpr const char* kUnpackCancelled = "Cancelled";
// True when the limits' cancel flag is raised.
inline bool unpackCancelled(const UnpackLimits& limits) {
    return limits.cancel != nullptr && limits.cancel->load();
}

// Shared by the unpackers: true when `folder` exists, is a folder and is empty; else sets
// "The unpack folder must exist and be empty".
bool checkUnpackFolder(const std::filesystem::path& folder, std::string& error);

}  // namespace launcher
