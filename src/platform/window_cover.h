// Whether the launcher's window is wholly covered by other windows, so that drawing it would show
// nothing. Known only where the window system says so: X11 without a compositor reports it. Under
// a compositor, on Wayland and on Windows every window keeps a picture of its own (shown in
// previews and when windows move), so there a window never counts as covered.
#pragma once

struct SDL_Window;
union SDL_Event;

namespace launcher {

class WindowCover {
public:
    WindowCover() = default;
    ~WindowCover();
    WindowCover(const WindowCover&) = delete;
    WindowCover& operator=(const WindowCover&) = delete;

    // Starts watching `window` (one window per object; call it before the window's events
    // matter: SDL drops the events still queued when it takes the filter this installs). False
    // where the window system cannot tell: covered() stays false.
    bool watch(SDL_Window* window);
    // Stops watching; also done by the destructor. Call it before the window is destroyed.
    void stop();
    bool covered() const { return covered_; }

private:
    // SDL's event filter: takes the window system's own events, keeping in SDL's queue only a
    // change of the covered state (so that it wakes the loop).
    static int filter(void* self, SDL_Event* event);

    unsigned long nativeWindow_ = 0;
    bool watching_ = false;
    bool covered_ = false;
};

}  // namespace launcher
