// Giving freed memory back to the system.
#pragma once

namespace launcher::platform {

// Returns the heap's free pages to the system (glibc keeps freed blocks of the main heap and of
// each thread's arena for reuse, so a large picture freed still counts as resident; Windows'
// process heap keeps its free blocks too). Main thread; costs about a pass over the heap's free
// lists, so it is for after large releases, not for every frame.
void returnFreeMemory();

}  // namespace launcher::platform
