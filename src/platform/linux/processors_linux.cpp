// Usable processors on Linux: the count of the process's affinity mask (sched_getaffinity), which
// `taskset` and cgroup CPU sets narrow; the online count when the mask cannot be read.
#include <sched.h>
#include <unistd.h>

#include "platform/processors.h"

namespace launcher::platform {

std::size_t usableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<std::size_t>(count);
    }
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<std::size_t>(online) : 1;
}

}  // namespace launcher::platform
