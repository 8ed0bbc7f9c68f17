// Usable processors on Windows: the bits of the process's affinity mask (within its processor
// group); the active processor count when the mask cannot be read.
#include <windows.h>

#include <bitset>

#include "platform/processors.h"

namespace launcher::platform {

std::size_t usableProcessors() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
        return std::bitset<sizeof(DWORD_PTR) * 8>(process).count();
    }
    const DWORD active = ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    return active > 0 ? active : 1;
}

}  // namespace launcher::platform
