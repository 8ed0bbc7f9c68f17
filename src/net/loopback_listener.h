// The loopback listener that receives the browser's answer to a sign-in.
//
// A TCP socket on 127.0.0.1 (never any other address) and a port the system picks. It serves one
// connection at a time and answers only GET /callback?... requests that carry the expected state
// (with a code or an error; an error without the state is foreign too); the browser is sent on to
// the web site's "done" page. Everything else gets a short 404 and the wait goes on. It exists only
// while a sign-in waits.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace launcher::oauth {

// Shared by the application and the waiting job; only the job uses the socket while it waits.
struct Listener {
    Listener() = default;
    ~Listener();  // closes the listener
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    std::intptr_t socket = -1;  // the socket layer's handle, -1 when none
    bool isOpen = false;
    std::uint16_t port = 0;  // the port the system assigned, 0 when closed
};

struct CallbackResult {
    bool answered = false;  // a callback was received and answered
    std::string code;       // the authorization code, when the callback carried one
    std::string error;      // the callback's error, or "invalid_request"; empty with a code
};

// A listening socket on 127.0.0.1 with a free port, or nullptr when the socket layer could not
// start or the socket could not be made, bound, put to listen or asked for its port; `error` then
// says which ("no port of 127.0.0.1 could be taken").
[[nodiscard]] std::shared_ptr<Listener> openListener(std::string& error);

// Closes the socket (if open) and releases the socket layer. Safe to call more than once.
void closeListener(Listener& listener);

// Serves connections until a callback was answered, `stop` is set, or ten minutes have passed.
// `stop` is looked at least every 250 ms plus the time to serve one connection (at most about 2
// seconds). `webBase` is the web site's address without a trailing slash. The caller closes the
// listener afterwards.
CallbackResult awaitCallback(Listener& listener, std::string_view expectedState,
                             std::string_view webBase, const std::atomic<bool>& stop);

// The decoded value of the first pair called `name` in a query ("a=1&b=2"); empty when there is
// none or it has no "=". "+" becomes a space, "%" and two hex digits a byte.
std::string queryParam(std::string_view query, std::string_view name);

}  // namespace launcher::oauth
