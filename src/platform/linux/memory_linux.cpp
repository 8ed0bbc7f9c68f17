// glibc keeps a freed block in its arenas unless it was mapped on its own, and raises the size
// from which blocks are mapped whenever such a block is freed: after the first decoded picture,
// pictures come from the arenas and their memory stays with the process. A fixed threshold keeps
// every block from 1 MiB up mapped on its own and unmapped on free.
#include <malloc.h>

#include "platform/memory.h"

namespace launcher::platform {

void returnLargeBlocksWhenFreed() {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

}  // namespace launcher::platform
