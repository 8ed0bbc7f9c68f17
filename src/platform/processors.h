// How many processors this process may run on.
#pragma once

#include <cstddef>

namespace launcher::platform {

// The processors the system lets this process use, at least 1: those of its affinity mask
// (`taskset`, a container's CPU set, Windows' processor affinity), which may be fewer than the
// machine has. Threads beyond this number only take turns on the same processors.
std::size_t usableProcessors();

}  // namespace launcher::platform
