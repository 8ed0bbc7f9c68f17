// How much room a file system has left.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

namespace launcher::platform {

// `path` or its nearest parent that exists; empty when none does.
inline std::filesystem::path nearestExisting(const std::filesystem::path& path) {
    std::filesystem::path at = path;
    std::error_code ec;
    while (!at.empty() && !std::filesystem::exists(at, ec)) {
        if (at == at.parent_path()) return {};
        at = at.parent_path();
    }
    return at;
}

// The bytes this user may still write on the file system that holds `path` (statvfs on Linux,
// GetDiskFreeSpaceExW on Windows). `path` itself need not exist: its nearest existing parent is
// asked. Empty when the system cannot say.
std::optional<std::uint64_t> freeSpace(const std::filesystem::path& path);

}  // namespace launcher::platform
