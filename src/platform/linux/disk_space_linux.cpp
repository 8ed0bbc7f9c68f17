#include <sys/statvfs.h>

#include "platform/disk_space.h"

namespace launcher::platform {

std::optional<std::uint64_t> freeSpace(const std::filesystem::path& path) {
    const std::filesystem::path at = nearestExisting(path);
    struct statvfs info {};
    if (at.empty() || ::statvfs(at.c_str(), &info) != 0) return std::nullopt;
    // f_bavail: the blocks an unprivileged writer may use (root's reserve left out).
    return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

}  // namespace launcher::platform
