// What the Windows single-instance guard shows other processes beyond the header's operations.
#pragma once

#include <cstdint>

namespace launcher::platform {

// The process id that the launcher owning the key has published ("Local\brickwald-launcher-
// <key>-pid", a small file mapping it holds for as long as it owns the key); 0 when no launcher
// owns it or the id cannot be read. A second launcher lets that process take the foreground
// (AllowSetForegroundWindow) before asking it to show its window: Windows gives the foreground
// only to a process the one holding it allows, and otherwise just flashes the taskbar button.
std::uint32_t runningInstanceProcess(std::uint64_t key);

}  // namespace launcher::platform
