// The loopback listener against real TCP clients.
#include "net/loopback_listener.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace launcher::oauth {
namespace {

using Clock = std::chrono::steady_clock;

// Only ever appears as the start of the Location header that the tests compare; Client does not
// follow redirects, so nothing connects to this host.
constexpr const char* kBase = "https://brickwald.example";
// The request targets in the tests below spell this value out, so changing it here means changing
// them too.
constexpr const char* kState = "s7a7e";
// Compared with the whole reply, byte for byte. The length of 10 is the nine characters of "Not
// found" plus the newline.
constexpr std::string_view kNotFound =
    "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 10\r\n"
    "Connection: close\r\n\r\nNot found\n";

// The socket layer for the test's own clients, started once for the whole program (on Windows,
// Winsock; the listener starts and releases its own use of it).
const bool socketLayerStarted = enet_initialize() == 0;

// A plain TCP client of 127.0.0.1:port, on ENet's portable socket calls so that the same test
// runs on BSD sockets and on Winsock.
class Client {
public:
    // A failed start, creation or connect leaves connected_ false instead of throwing, so callers
    // ask connected() before they write or read.
    explicit Client(std::uint16_t port) : socket_(enet_socket_create(ENET_SOCKET_TYPE_STREAM)) {
        if (!socketLayerStarted || socket_ == ENET_SOCKET_NULL) return;
        ENetAddress address{};
        // ENet takes the host in network byte order but the port in host order, so only the host
        // is converted.
        address.host = ENET_HOST_TO_NET_32(0x7F000001);  // 127.0.0.1
        address.port = port;
        connected_ = enet_socket_connect(socket_, &address) == 0;
    }
    ~Client() {
        if (socket_ != ENET_SOCKET_NULL) enet_socket_destroy(socket_);
    }
    bool connected() const { return connected_; }
    // Whether the last readAll ended because the listener closed the connection.
    bool closed() const { return closed_; }
    // A send may take only part of the bytes, so the rest is sent again until nothing is left. A
    // failed send ends the loop silently; the caller learns of it only from the reply it then
    // reads.
    void write(std::string_view bytes) {
        while (!bytes.empty()) {
            ENetBuffer buffer{};
            buffer.data = const_cast<char*>(bytes.data());
            buffer.dataLength = bytes.size();
            int sent = enet_socket_send(socket_, nullptr, &buffer, 1);
            if (sent <= 0) return;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
    }
    // Everything the listener sends until it closes the connection, or until `limit` passes
    // without that (closed() says which).
    std::string readAll(std::chrono::milliseconds limit = std::chrono::seconds(15)) {
        // The end is fixed once, so bytes that keep arriving cannot extend the limit.
        const Clock::time_point end = Clock::now() + limit;
        closed_ = false;
        std::string out;
        char bytes[4096];
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            // Must come before the cast to unsigned below, where a negative remainder would become
            // a wait of weeks.
            if (left <= 0) break;
            enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
            // ENet's wait also returns 0 when the time runs out and then clears the condition, so
            // both parts are needed. Either way closed_ stays false.
            if (enet_socket_wait(socket_, &condition, static_cast<enet_uint32>(left)) != 0 ||
                (condition & ENET_SOCKET_WAIT_RECEIVE) == 0) {
                break;
            }
            ENetBuffer buffer{};
            buffer.data = bytes;
            buffer.dataLength = sizeof bytes;
            int got = enet_socket_receive(socket_, nullptr, &buffer, 1);
            // A receive error counts as closed too, and what arrived before it is still returned.
            if (got <= 0) {  // 0 after a wait that said readable: the listener closed
                closed_ = true;
                break;
            }
            out.append(bytes, static_cast<std::size_t>(got));
        }
        return out;
    }

private:
    ENetSocket socket_;
    bool connected_ = false;
    bool closed_ = false;
};

// One connection per call, read until the listener closes it. The text for a failed connect equals
// no expected reply, so the caller's comparison fails with a readable reason.
std::string request(std::uint16_t port, std::string_view head) {
    Client client(port);
    if (!client.connected()) return "not connected";
    client.write(head);
    return client.readAll();
}

// The target goes out as given, so percent escapes in the test cases reach the listener undecoded.
std::string get(std::string_view target) {
    return "GET " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

std::string redirectTo(std::string_view location) {
    return "HTTP/1.1 302 Found\r\nLocation: " + std::string(location) +
           "\r\nContent-Length: 0\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
}

// Runs awaitCallback on a thread of its own while the test plays the browser. The thread uses this
// object's listener and stop flag through `this`, so the object must stay in place and outlive it;
// `state` is copied because the constructor's parameter is gone before the thread ends.
struct Waiting {
    explicit Waiting(std::string state = kState) : listener(openListener(openError)) {
        if (listener) {
            result = std::async(std::launch::async, [this, state] {
                return awaitCallback(*listener, state, kBase, stop);
            });
        }
    }
    // The flag has to be raised first: the wait may still be running when a test ends early or
    // sends no valid callback, and would otherwise block here. After a test has called get(), the
    // future is no longer valid and there is nothing to wait for.
    ~Waiting() {
        stop = true;
        if (result.valid()) result.wait();
    }
    std::string openError;  // why the listener could not be opened; set before `listener`
    std::shared_ptr<Listener> listener;
    std::atomic<bool> stop{false};
    std::future<CallbackResult> result;
};

// Pairs are split before they are decoded: in "a=%4&b" the broken escape stays "%4" and does not
// swallow the "&b". In "x+y%41%6a" the plus becomes a space, %41 becomes A and %6a becomes j. A
// first match without a value still wins over a later one with a value.
TEST(QueryParam, DecodesTheFirstMatchingPair) {
    struct Case {
        const char* query;
        const char* name;
        const char* value;
    } cases[] = {
        {"a=1&b=2", "b", "2"},
        {"a=1&a=2", "a", "1"},
        {"a&a=2", "a", ""},
        {"ab=1&a=2", "a", "2"},
        {"a=x+y%41%6a", "a", "x yAj"},
        {"a=%4&b", "a", "%4"},
        {"a=%zz%", "a", "%zz%"},
        {"a=%2", "a", "%2"},
        {"a=1", "b", ""},
        {"", "a", ""},
        {"a==", "a", "="},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(queryParam(c.query, c.name), c.value) << c.query << " / " << c.name;
    }
}

TEST(Listener, OpensOnLoopbackOnlyAndClosesTwice) {
    std::string error;
    std::shared_ptr<Listener> listener = openListener(error);
    ASSERT_TRUE(listener) << error;
    EXPECT_TRUE(listener->isOpen);
    EXPECT_NE(listener->port, 0);
    ENetAddress bound{};
    // Asks the socket itself where it is bound, so the port field is checked against the system's
    // answer.
    ASSERT_EQ(enet_socket_get_address(static_cast<ENetSocket>(listener->socket), &bound), 0);
    EXPECT_EQ(ENET_NET_TO_HOST_32(bound.host), 0x7F000001u);  // 127.0.0.1
    EXPECT_EQ(bound.port, listener->port);

    // Kept now because closing resets the listener's port to 0, and the last check needs the old
    // number.
    std::uint16_t port = listener->port;
    closeListener(*listener);
    closeListener(*listener);
    EXPECT_FALSE(listener->isOpen);
    EXPECT_EQ(listener->port, 0);
    EXPECT_FALSE(Client(port).connected());
}

// Exactly one of code and error is filled in each case; an empty code also selects the error
// redirect as the expected reply.
struct CallbackCase {
    std::string target;
    std::string code;
    std::string error;
};

// An error wins over a code in the same query, and values are judged after decoding: "a%20b"
// contains a space and is refused. A code of 512 characters passes, one of 513 does not.
TEST(Listener, AnswersCallbacks) {
    const CallbackCase cases[] = {
        {"/callback?code=abc&state=s7a7e", "abc", ""},
        {"/callback?state=s7a7e&code=a%2Fb", "a/b", ""},
        {"/callback?error=access_denied&state=s7a7e", "", "access_denied"},
        {"/callback?state=s7a7e&error=access_denied&code=abc", "", "access_denied"},
        {"/callback?error=%01&state=s7a7e", "", "invalid_request"},
        {"/callback?state=s7a7e", "", "invalid_request"},
        {"/callback?code=a%20b&state=s7a7e", "", "invalid_request"},
        {"/callback?code=" + std::string(513, 'c') + "&state=s7a7e", "", "invalid_request"},
        {"/callback?code=" + std::string(512, 'c') + "&state=s7a7e", std::string(512, 'c'), ""},
    };
    for (const CallbackCase& c : cases) {
        SCOPED_TRACE(c.target.substr(0, 60));
        // A new listener for each case, since an accepted callback ends the wait and its result
        // can be taken only once.
        Waiting waiting;
        ASSERT_TRUE(waiting.listener);
        std::string reply = request(waiting.listener->port, get(c.target));
        EXPECT_EQ(reply, redirectTo(std::string(kBase) +
                                    (!c.code.empty() ? "/oauth/done" : "/oauth/done?error=1")));
        CallbackResult result = waiting.result.get();
        EXPECT_TRUE(result.answered);
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.error, c.error);
    }
}

// All requests share one wait, so the order matters: the last head is a valid callback that ends
// it, and everything before it must leave it running.
TEST(Listener, OtherRequestsGetNotFoundAndTheWaitGoesOn) {
    Waiting waiting;
    ASSERT_TRUE(waiting.listener);
    const std::uint16_t port = waiting.listener->port;
    const std::string heads[] = {
        get("/favicon.ico"),
        get("/callback"),
        get("/callbackx?code=abc&state=s7a7e"),
        "POST /callback?code=abc&state=s7a7e HTTP/1.1\r\n\r\n",
        get("/callback?code=abc&state=other"),
        get("/callback?code=abc&state=s7a7e%20"),
        get("/callback?error=access_denied&state=wrong"),  // errors need the state too
        get("/callback?error=access_denied"),
        get("/callback?error=" + std::string(512, 'x') + "&error_description=gotcha"),
        "GET",
        "GET /callback?code=abc&state=s7a7e",  // the request line never ends: 2 s, then judged
    };
    for (const std::string& head : heads) {
        SCOPED_TRACE(head);
        std::string reply = request(port, head);
        if (head == "GET /callback?code=abc&state=s7a7e") {
            // Judged as it stands once cut off: a complete callback.
            EXPECT_EQ(reply, redirectTo(std::string(kBase) + "/oauth/done"));
            EXPECT_EQ(waiting.result.get().code, "abc");
            return;
        }
        EXPECT_EQ(reply, kNotFound);
        // A zero wait only polls: timeout means awaitCallback has not returned.
        EXPECT_EQ(waiting.result.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    }
}

// Without this rule a callback with an empty or absent state would equal the expected one. Neither
// request ends the wait, so the destructor stops it.
TEST(Listener, EmptyExpectedStateNeverMatches) {
    Waiting waiting("");
    ASSERT_TRUE(waiting.listener);
    EXPECT_EQ(request(waiting.listener->port, get("/callback?code=abc&state=")), kNotFound);
    EXPECT_EQ(request(waiting.listener->port, get("/callback?code=abc")), kNotFound);
}

TEST(Listener, SilentClientIsCutOffAndTheRealCallbackStillAnswered) {
    Waiting waiting;
    ASSERT_TRUE(waiting.listener);
    Client silent(waiting.listener->port);
    ASSERT_TRUE(silent.connected());
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(silent.readAll(), kNotFound);
    const auto waited = Clock::now() - start;
    // Somewhat below the 2 s the listener allows, yet long enough to show that the client was
    // given time to speak.
    EXPECT_GE(waited, std::chrono::milliseconds(1500));
    // Cut off, not left waiting for the real callback (generous: the machine may be busy).
    EXPECT_LT(waited, std::chrono::seconds(20));

    request(waiting.listener->port, get("/callback?code=late&state=s7a7e"));
    EXPECT_EQ(waiting.result.get().code, "late");
}

TEST(Listener, OversizedHeadIsCutAt16KiB) {
    Waiting waiting;
    ASSERT_TRUE(waiting.listener);
    // Exactly 16 KiB without an end of the head: judged as it stands, answered and closed (at
    // once, without the 2 s wait for more; the bound only keeps a lost answer from hanging).
    std::string head = "GET /other";
    // Pads the target to 16 * 1024 = 16384 bytes in total, with no space or line break after it,
    // so the request line stays unfinished.
    head.resize(16384, 'a');
    Client client(waiting.listener->port);
    ASSERT_TRUE(client.connected());
    client.write(head);
    EXPECT_EQ(client.readAll(std::chrono::seconds(15)), kNotFound);
    // readAll returns the same text when its limit passes, so only this shows that the listener
    // hung up.
    EXPECT_TRUE(client.closed());

    request(waiting.listener->port, get("/callback?code=ok&state=s7a7e"));
    EXPECT_EQ(waiting.result.get().code, "ok");
}

// Runs once with an open listener and once with one closed beforehand; in both the wait must end
// unanswered.
TEST(Listener, StopFlagEndsTheWait) {
    for (bool open : {true, false}) {
        std::string error;
        std::shared_ptr<Listener> listener = openListener(error);
        ASSERT_TRUE(listener) << error;
        if (!open) closeListener(*listener);
        std::atomic<bool> stop{false};
        auto result = std::async(std::launch::async,
                                 [&] { return awaitCallback(*listener, kState, kBase, stop); });
        // Gives the thread time to enter the wait, so the flag is raised during it and not before.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const Clock::time_point stopped = Clock::now();
        stop = true;
        CallbackResult got = result.get();
        EXPECT_FALSE(got.answered);
        // About a quarter of a second; generous, the machine may be busy.
        EXPECT_LT(Clock::now() - stopped, std::chrono::seconds(10));
    }
}

}  // namespace
}  // namespace launcher::oauth
