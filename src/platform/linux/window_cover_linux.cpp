#include "platform/window_cover.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace launcher {

WindowCover::~WindowCover() {
    stop();
}

bool WindowCover::watch(SDL_Window* window) {
    stop();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    Display* display = info.info.x11.display;
    const Window native = info.info.x11.window;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, native, &attributes) == 0) return false;
    // SDL asks for no visibility events of its own; the X server then says when the window
    // becomes fully, partly or not obscured.
    XSelectInput(display, native, attributes.your_event_mask | VisibilityChangeMask);
    XFlush(display);
    nativeWindow_ = native;
    covered_ = false;
    watching_ = true;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_SetEventFilter(&WindowCover::filter, this);
    return true;
}

void WindowCover::stop() {
    if (!watching_) return;
    watching_ = false;
    covered_ = false;
    SDL_EventFilter current = nullptr;
    void* userdata = nullptr;
    if (SDL_GetEventFilter(&current, &userdata) == SDL_TRUE && current == &WindowCover::filter &&
        userdata == this) {
        SDL_SetEventFilter(nullptr, nullptr);
    }
    SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
}

// Runs on the thread that pushes the event: the window system's events are pumped on the main
// thread, the only one that reads covered_.
int WindowCover::filter(void* self, SDL_Event* event) {
    if (event->type != SDL_SYSWMEVENT) return 1;
    auto* cover = static_cast<WindowCover*>(self);
    const SDL_SysWMmsg* message = event->syswm.msg;
    if (message == nullptr || message->subsystem != SDL_SYSWM_X11) return 0;
    const XEvent& x = message->msg.x11.event;
    if (x.type != VisibilityNotify || x.xvisibility.window != cover->nativeWindow_) return 0;
    const bool covered = x.xvisibility.state == VisibilityFullyObscured;
    if (covered == cover->covered_) return 0;
    cover->covered_ = covered;
    return 1;
}

}  // namespace launcher
