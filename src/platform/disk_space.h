// How much room a file system has left.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace launcher::platform {

// The bytes this user may still write on the file system that holds `path` (statvfs on Linux,
// GetDiskFreeSpaceExW on Windows). `path` itself need not exist: its nearest existing parent is
// asked. Empty when the system cannot say.
std::optional<std::uint64_t> freeSpace(const std::filesystem::path& path);

}  // namespace launcher::platform
