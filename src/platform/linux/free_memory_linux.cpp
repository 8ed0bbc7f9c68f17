// Free memory back to the system on Linux: glibc's malloc_trim, which also gives back the free
// pages inside the heap (not only at its top) and those of every thread's arena.
#include <malloc.h>

#include "platform/free_memory.h"

namespace launcher::platform {

void returnFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace launcher::platform
