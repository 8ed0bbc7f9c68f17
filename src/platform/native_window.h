// The window system's own handle of an SDL window, for system dialogs that must be owned by it.
#pragma once

#include <cstdint>

struct SDL_Window;

namespace launcher::platform {

// The HWND on Windows, the X11 window id on Linux, as a number; 0 when SDL cannot tell.
std::uintptr_t nativeWindowHandle(SDL_Window* window);

}  // namespace launcher::platform
