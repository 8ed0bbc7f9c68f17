// The room an install needs before its download starts.
//
// The archive and the unpacked build are on the disk at the same time (the archive is removed
// only once it is unpacked), so an install needs the rest of the download plus an allowance for
// the unpacked build of twice the archive's size.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace launcher {

inline constexpr std::uint64_t kUnpackAllowanceFactor = 2;

// Tells the free bytes of the file system holding a path; empty when unknown. Tests hand in their
// own figure; empty function: the system's (platform::freeSpace).
using FreeSpaceFn = std::function<std::optional<std::uint64_t>(const std::filesystem::path&)>;

// The bytes an install of an archive of `archiveBytes` needs when `downloaded` bytes of it are on
// the disk already.
std::uint64_t installSpaceNeeded(std::uint64_t archiveBytes, std::uint64_t downloaded);

// True when the file system of `versionsDir` has `needed` bytes free, or cannot say; otherwise
// false with "Not enough free space: " + needed + " needed, " + free + " free on " + the folder
// in `error`.
[[nodiscard]] bool checkFreeSpace(const std::filesystem::path& versionsDir, std::uint64_t needed,
                                  const FreeSpaceFn& freeSpace, std::string& error);

}  // namespace launcher
