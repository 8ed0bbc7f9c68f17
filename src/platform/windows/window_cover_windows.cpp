#include "platform/window_cover.h"

namespace launcher {

// The desktop compositor keeps a picture of every window (the taskbar's previews, Alt+Tab), and
// Windows says nothing of a window that others cover: it never counts as covered here.
WindowCover::~WindowCover() = default;

bool WindowCover::watch(SDL_Window*) {
    return false;
}

void WindowCover::stop() {}

}  // namespace launcher
