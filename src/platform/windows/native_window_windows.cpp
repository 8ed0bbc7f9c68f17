// The native handle of an SDL window on Windows: the window's HWND, from SDL's window-manager
// information.
#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/native_window.h"

namespace launcher::platform {

std::uintptr_t nativeWindowHandle(SDL_Window* window) {
    if (window == nullptr) return 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WINDOWS) return 0;
    return reinterpret_cast<std::uintptr_t>(info.info.win.window);
}

}  // namespace launcher::platform
