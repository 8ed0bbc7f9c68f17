// The loopback listener on ENet's portable socket layer (plain TCP functions only; no ENet hosts
// or peers).
#include "net/loopback_listener.h"

#include <enet/enet.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include "net/url.h"
#include "platform/file_system.h"

namespace launcher::oauth {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr auto kWaitLimit = std::chrono::seconds(600);
constexpr auto kAcceptSlice = milliseconds(250);
constexpr auto kHeadTimeLimit = milliseconds(2000);
constexpr std::size_t kHeadLimit = 16384;
constexpr std::size_t kReceiveBytes = 2048;
constexpr std::size_t kParamLimit = 512;
constexpr int kBacklog = 8;

constexpr std::string_view kNotFoundReply =
    "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 10\r\n"
    "Connection: close\r\n\r\nNot found\n";

// Open listeners in this process; the socket layer runs while there is at least one.
std::mutex socketUsersMutex;
int socketUsers = 0;

bool acquireSocketLayer() {
    std::lock_guard<std::mutex> lock(socketUsersMutex);
    if (socketUsers == 0 && enet_initialize() != 0) return false;
    ++socketUsers;
    return true;
}

void releaseSocketLayer() {
    std::lock_guard<std::mutex> lock(socketUsersMutex);
    if (socketUsers > 0 && --socketUsers == 0) enet_deinitialize();
}

ENetSocket toSocket(std::intptr_t handle) {
    return static_cast<ENetSocket>(handle);
}

// Whole milliseconds left until `end`; 0 when less than one is left.
enet_uint32 millisecondsLeft(Clock::time_point end) {
    auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now()).count();
    return left > 0 ? static_cast<enet_uint32>(left) : 0;
}

bool waitReadable(ENetSocket socket, enet_uint32 timeoutMs) {
    enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
    if (enet_socket_wait(socket, &condition, timeoutMs) != 0) return false;
    return (condition & ENET_SOCKET_WAIT_RECEIVE) != 0;
}

// A parameter value as the listener uses it: empty unless it is 1 to 512 bytes of printable
// ASCII without spaces.
std::string cleanParam(std::string value) {
    if (value.size() > kParamLimit) return {};
    for (char c : value) {
        if (c < 0x21 || c > 0x7E) return {};
    }
    return value;
}

// The request head: bytes up to the blank line, at most about 16 KiB, at most 2 seconds.
std::string readHead(ENetSocket connection, Clock::time_point accepted) {
    const Clock::time_point end = accepted + kHeadTimeLimit;
    std::string head;
    char buffer[kReceiveBytes];
    for (;;) {
        if (head.size() > 3 && head.find("\r\n\r\n") != std::string::npos) break;
        if (head.size() >= kHeadLimit) break;
        enet_uint32 left = millisecondsLeft(end);
        if (left == 0 || !waitReadable(connection, left)) break;
        ENetBuffer piece;
        piece.data = buffer;
        piece.dataLength = sizeof buffer;
        int got = enet_socket_receive(connection, nullptr, &piece, 1);
        if (got <= 0) break;
        head.append(buffer, static_cast<std::size_t>(got));
    }
    return head;
}

// Judges one request head. An answered callback, or nothing (answer 404, keep listening).
std::optional<CallbackResult> judge(std::string_view head, std::string_view expectedState) {
    std::string_view line = head.substr(0, head.find("\r\n"));
    if (line.size() < 4 || line.substr(0, 4) != "GET ") return std::nullopt;
    std::string_view target = line.substr(4);
    target = target.substr(0, target.find(' '));
    std::size_t mark = target.find('?');
    if (mark == std::string_view::npos || target.substr(0, mark) != "/callback") {
        return std::nullopt;
    }
    std::string_view query = target.substr(mark + 1);

    const std::string rawError = queryParam(query, "error");
    const std::string error = cleanParam(rawError);
    const std::string code = cleanParam(queryParam(query, "code"));
    const std::string state = cleanParam(queryParam(query, "state"));

    // Without this sign-in's state a request is not its callback, an error no less than a code:
    // any local program or web page that finds the port could otherwise end the sign-in.
    if (expectedState.empty() || state != expectedState) return std::nullopt;
    CallbackResult result;
    result.answered = true;
    if (!error.empty() || !rawError.empty()) {
        result.error = error.empty() ? "invalid_request" : error;
    } else if (code.empty()) {
        result.error = "invalid_request";
    } else {
        result.code = code;
    }
    return result;
}

void sendAll(ENetSocket connection, std::string_view bytes) {
    while (!bytes.empty()) {
        ENetBuffer piece;
        piece.data = const_cast<char*>(bytes.data());
        piece.dataLength = bytes.size();
        int sent = enet_socket_send(connection, nullptr, &piece, 1);
        if (sent <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

std::optional<CallbackResult> serve(ENetSocket connection, std::string_view expectedState,
                                    std::string_view webBase) {
    const Clock::time_point accepted = Clock::now();
    // A socket accepted from the non-blocking listener may inherit that mode.
    enet_socket_set_option(connection, ENET_SOCKOPT_NONBLOCK, 0);
    std::optional<CallbackResult> result = judge(readHead(connection, accepted), expectedState);
    if (result) {
        std::string reply = "HTTP/1.1 302 Found\r\nLocation: " + std::string(webBase) +
                            (result->code.empty() ? "/oauth/done?error=1" : "/oauth/done") +
                            "\r\nContent-Length: 0\r\nCache-Control: no-store\r\n"
                            "Connection: close\r\n\r\n";
        sendAll(connection, reply);
    } else {
        sendAll(connection, kNotFoundReply);
    }
    enet_socket_shutdown(connection, ENET_SOCKET_SHUTDOWN_WRITE);
    enet_socket_destroy(connection);
    return result;
}

}  // namespace

Listener::~Listener() {
    closeListener(*this);
}

std::shared_ptr<Listener> openListener(std::string& error) {
    if (!acquireSocketLayer()) {
        error = "the socket layer could not be started";
        return nullptr;
    }
    ENetSocket socket = enet_socket_create(ENET_SOCKET_TYPE_STREAM);
    if (socket == ENET_SOCKET_NULL) {
        releaseSocketLayer();
        error = "no socket could be made";
        return nullptr;
    }
    const auto fail = [&socket, &error](const char* why) -> std::shared_ptr<Listener> {
        enet_socket_destroy(socket);
        releaseSocketLayer();
        error = why;
        return nullptr;
    };
    // ENet makes its sockets inheritable: the browser that openExternal starts (and anything it
    // starts) would keep the port open after the sign-in ends. Started programs get none.
    if (!platform::keepFromChildren(static_cast<std::intptr_t>(socket))) {
        return fail("the socket could not be kept from the programs the launcher starts");
    }
    ENetAddress address;
    address.host = ENET_HOST_ANY;
    address.port = 0;
    if (enet_address_set_host_ip(&address, "127.0.0.1") != 0 ||
        enet_socket_bind(socket, &address) != 0) {
        return fail("no port of 127.0.0.1 could be taken");
    }
    if (enet_socket_listen(socket, kBacklog) != 0) return fail("the port could not be listened on");
    ENetAddress bound;
    bound.port = 0;
    if (enet_socket_get_address(socket, &bound) != 0 || bound.port == 0) {
        return fail("the system did not say which port it gave");
    }
    // Non-blocking, so that a connection dropped between the wait and the accept cannot hold
    // the loop.
    if (enet_socket_set_option(socket, ENET_SOCKOPT_NONBLOCK, 1) != 0) {
        return fail("the socket could not be made non-blocking");
    }
    auto listener = std::make_shared<Listener>();
    listener->socket = static_cast<std::intptr_t>(socket);
    listener->port = bound.port;
    listener->isOpen = true;
    return listener;
}

void closeListener(Listener& listener) {
    if (listener.isOpen) {
        enet_socket_destroy(toSocket(listener.socket));
        releaseSocketLayer();
    }
    listener.socket = -1;
    listener.isOpen = false;
    listener.port = 0;
}

CallbackResult awaitCallback(Listener& listener, std::string_view expectedState,
                             std::string_view webBase, const std::atomic<bool>& stop) {
    const Clock::time_point start = Clock::now();
    while (!stop.load()) {
        if (Clock::now() - start >= kWaitLimit) break;
        const Clock::time_point sliceEnd = Clock::now() + kAcceptSlice;
        if (!listener.isOpen) {
            // Nothing can arrive; only the stop flag or the deadline ends the wait.
            std::this_thread::sleep_until(sliceEnd);
            continue;
        }
        for (;;) {
            enet_uint32 left = millisecondsLeft(sliceEnd);
            if (left == 0) break;
            enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
            if (enet_socket_wait(toSocket(listener.socket), &condition, left) != 0) break;
            if ((condition & ENET_SOCKET_WAIT_RECEIVE) == 0) continue;
            ENetSocket connection = enet_socket_accept(toSocket(listener.socket), nullptr);
            if (connection == ENET_SOCKET_NULL) continue;
            // ENet makes its sockets inheritable; a browser started meanwhile must not keep it.
            platform::keepFromChildren(static_cast<std::intptr_t>(connection));
            if (std::optional<CallbackResult> result = serve(connection, expectedState, webBase)) {
                return *result;
            }
        }
    }
    return {};
}

std::string queryParam(std::string_view query, std::string_view name) {
    while (true) {
        std::size_t amp = query.find('&');
        std::string_view piece = query.substr(0, amp);
        std::size_t equals = piece.find('=');
        if (piece.substr(0, equals) == name) {
            if (equals == std::string_view::npos) return {};
            return percentDecode(piece.substr(equals + 1));
        }
        if (amp == std::string_view::npos) return {};
        query.remove_prefix(amp + 1);
    }
}

}  // namespace launcher::oauth
