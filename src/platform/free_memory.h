// Giving freed memory back to the system.
#pragma once

#include <cstddef>
#include <string>

namespace launcher::platform {

// Returns the heap's free pages to the system (glibc keeps freed blocks of the main heap and of
// each thread's arena for reuse, so a large picture freed still counts as resident; Windows'
// process heap keeps its free blocks too). Main thread; costs about a pass over the heap's free
// lists, so it is for after large releases, not for every frame.
void returnFreeMemory();

// While the window is hidden for a long time (during play): lets the system take back the pages
// of the program and its libraries that the process holds, as Windows trims the working set of a
// program it minimises. They are clean copies of files, read again from the system's cache when
// touched; memory the process wrote to stays. False, with the reason, when the system refuses.
[[nodiscard]] bool trimWorkingSet(std::string& error);

// Makes the pages of [start, start + bytes) present and writable before they are first written,
// so that the first writes take no faults (Linux 5.14 and later: MADV_POPULATE_WRITE, which
// touches nothing, so another thread may write the pages meanwhile). Any thread. Nothing on
// Windows, or where the system refuses.
void populatePages(void* start, std::size_t bytes);
// Whether populatePages does anything on this system (a thread started only for it would not).
bool populatesPages();

}  // namespace launcher::platform
