#include <windows.h>

#include "platform/disk_space.h"

namespace launcher::platform {

std::optional<std::uint64_t> freeSpace(const std::filesystem::path& path) {
    const std::filesystem::path at = nearestExisting(path);
    if (at.empty()) return std::nullopt;
    // The first figure honours this user's disk quota.
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExW(at.c_str(), &available, nullptr, nullptr)) return std::nullopt;
    return static_cast<std::uint64_t>(available.QuadPart);
}

}  // namespace launcher::platform
