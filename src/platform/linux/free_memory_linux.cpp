// Free memory back to the system on Linux: glibc's malloc_trim, which also gives back the free
// pages inside the heap (not only at its top) and those of every thread's arena; and the pages of
// mapped files, which madvise(MADV_PAGEOUT) hands back to the kernel (Linux 5.4 and later).
#include <malloc.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/free_memory.h"

#ifndef MADV_PAGEOUT
#define MADV_PAGEOUT 21
#endif
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace launcher::platform {

void returnFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

bool trimWorkingSet(std::string& error) {
    std::FILE* maps = std::fopen("/proc/self/maps", "re");
    if (maps == nullptr) {
        error = std::string("Could not read the process's mappings: ") + std::strerror(errno);
        return false;
    }
    // "start-end perms offset dev inode path": the read-only and executable mappings of files,
    // whose pages are clean; written pages (data, heap, stacks) stay.
    char line[4096];
    bool refused = false;
    int refusal = 0;
    while (std::fgets(line, sizeof line, maps) != nullptr) {
        unsigned long long start = 0, end = 0;
        char perms[5] = {};
        int pathAt = 0;
        if (std::sscanf(line, "%llx-%llx %4s %*s %*s %*s %n", &start, &end, perms, &pathAt) < 3) {
            continue;
        }
        if (perms[1] == 'w' || perms[0] != 'r' || line[pathAt] != '/') continue;
        if (::madvise(reinterpret_cast<void*>(static_cast<std::uintptr_t>(start)),
                      static_cast<std::size_t>(end - start), MADV_PAGEOUT) != 0 &&
            !refused) {
            refused = true;
            refusal = errno;
        }
    }
    std::fclose(maps);
    if (refused) {
        error = std::string("The system did not take back the program's pages: ") +
                std::strerror(refusal);
        return false;
    }
    return true;
}

void populatePages(void* start, std::size_t bytes) {
    if (start == nullptr || bytes == 0) return;
    constexpr std::uintptr_t kPage = 4096;
    const auto first = reinterpret_cast<std::uintptr_t>(start) & ~(kPage - 1);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(start) + bytes;
    // A kernel without it says EINVAL: the first writes fault the pages in as before.
    ::madvise(reinterpret_cast<void*>(first), static_cast<std::size_t>(end - first),
              MADV_POPULATE_WRITE);
}

bool populatesPages() {
    return true;
}

}  // namespace launcher::platform
