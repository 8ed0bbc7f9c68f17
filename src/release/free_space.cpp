/*
 * Works out how many bytes an install still needs and compares them with what the disk reports as
 * free, wording the refusal when they do not suffice.
 */
#include "release/free_space.h"

#include "base/files.h"
#include "base/text.h"
#include "platform/disk_space.h"

namespace launcher {

std::uint64_t installSpaceNeeded(std::uint64_t archiveBytes, std::uint64_t downloaded) {
    // The comparison keeps the unsigned subtraction from wrapping. A 100-byte archive with 40
    // bytes downloaded needs 60 + 200 = 260.
    const std::uint64_t rest = downloaded < archiveBytes ? archiveBytes - downloaded : 0;
    // Archive sizes are at most 2 GiB: no overflow.
    return rest + kUnpackAllowanceFactor * archiveBytes;
}

bool checkFreeSpace(const std::filesystem::path& versionsDir, std::uint64_t needed,
                    const FreeSpaceFn& freeSpace, std::string& error) {
    const std::optional<std::uint64_t> free =
        freeSpace ? freeSpace(versionsDir) : platform::freeSpace(versionsDir);
    if (!free || *free >= needed) return true;
    error = "Not enough free space: " + formatSize(needed) + " needed, " + formatSize(*free) +
            " free on " + toUtf8(versionsDir);
    return false;
}

}  // namespace launcher
