// Free memory back to the system on Windows: HeapCompact on the process heap, which coalesces
// its free blocks and decommits the large ones.
#include <windows.h>

#include "platform/free_memory.h"

namespace launcher::platform {

void returnFreeMemory() {
    ::HeapCompact(::GetProcessHeap(), 0);
}

}  // namespace launcher::platform
