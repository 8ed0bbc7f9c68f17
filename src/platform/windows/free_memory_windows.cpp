// Free memory back to the system on Windows: HeapCompact on the process heap, which coalesces
// its free blocks and decommits the large ones; SetProcessWorkingSetSize with (SIZE_T)-1 twice,
// which empties the working set as Windows does for a minimised program.
#include <windows.h>

#include "platform/free_memory.h"

namespace launcher::platform {

void returnFreeMemory() {
    ::HeapCompact(::GetProcessHeap(), 0);
}

bool trimWorkingSet(std::string& error) {
    if (::SetProcessWorkingSetSize(::GetCurrentProcess(), static_cast<SIZE_T>(-1),
                                   static_cast<SIZE_T>(-1)) == 0) {
        error = "The system did not take back the program's pages (error " +
                std::to_string(::GetLastError()) + ").";
        return false;
    }
    return true;
}

void populatePages(void*, std::size_t) {}

bool populatesPages() {
    return false;
}

}  // namespace launcher::platform
