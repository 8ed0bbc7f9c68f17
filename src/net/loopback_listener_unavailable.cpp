// The loopback listener where this build has no socket layer for it (a Windows build made
// without ENet): no listener can be opened, so a browser sign-in says that no port could be
// opened, and nothing else changes.
#include "net/loopback_listener.h"

namespace launcher::oauth {

Listener::~Listener() = default;

std::shared_ptr<Listener> openListener() {
    return nullptr;
}

void closeListener(Listener& listener) {
    listener.isOpen = false;
    listener.port = 0;
}

CallbackResult awaitCallback(Listener&, std::string_view, std::string_view,
                             const std::atomic<bool>&) {
    return {};
}

}  // namespace launcher::oauth
