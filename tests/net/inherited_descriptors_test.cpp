// What a started program inherits from the launcher: a helper started while the sign-in's
// listener serves a connection and an HTTP exchange is connected lists the descriptors it got
// (/proc/self/fd). Neither an ordinary start (which keeps what is not close-on-exec) nor the
// system opener (which closes everything else) may hand over a socket of the launcher's.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>

#include "net/http.h"
#include "net/loopback_listener.h"
#include "platform/open_external.h"
#include "support/hostile_server.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

extern char** environ;

namespace launcher {
namespace {

namespace fs = std::filesystem;

// The helper: writes the targets of its own descriptors, one a line, into the file named by its
// last argument (written whole, then renamed, so a reader never sees half of it).
constexpr const char* kListDescriptors =
    "out=\"$1\"; for f in /proc/$$/fd/*; do readlink \"$f\"; done > \"$out.tmp\"; "
    "mv \"$out.tmp\" \"$out\"";

// Starts the helper the plain way: posix_spawn keeps every descriptor that is not close-on-exec.
void spawnPlainly(const fs::path& out) {
    std::string script = kListDescriptors;
    std::string outText = out.string();
    char* argv[] = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"), script.data(),
                    const_cast<char*>("helper"),  outText.data(),          nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ), 0);
    int status = 0;
    waitpid(pid, &status, 0);
}

// Whether this process holds the far end of the connected socket `client`: a socket whose peer
// is the client's own address, as the listener's accepted connection is.
bool holdsFarEndOf(int client) {
    sockaddr_in own{};
    socklen_t ownSize = sizeof own;
    if (::getsockname(client, reinterpret_cast<sockaddr*>(&own), &ownSize) != 0) return false;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd", error)) {
        const int fd = std::atoi(entry.path().filename().c_str());
        sockaddr_in peer{};
        socklen_t peerSize = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0 &&
            peerSize == sizeof peer && peer.sin_family == AF_INET &&
            peer.sin_port == own.sin_port && peer.sin_addr.s_addr == own.sin_addr.s_addr) {
            return true;
        }
    }
    return false;
}

int countSockets(const std::string& listing) {
    int sockets = 0;
    for (std::size_t at = listing.find("socket:"); at != std::string::npos;
         at = listing.find("socket:", at + 1)) {
        ++sockets;
    }
    return sockets;
}

TEST(InheritedDescriptors, StartedProgramsGetNoSocketOfTheLaunchers) {
    testing::TempDir dir;

    // The sign-in's listener, serving a connection that has not finished its request.
    std::string listenError;
    std::shared_ptr<oauth::Listener> listener = oauth::openListener(listenError);
    ASSERT_TRUE(listener) << listenError;
    std::atomic<bool> stop{false};
    auto waiting = std::async(std::launch::async, [&] {
        return oauth::awaitCallback(*listener, "state", "http://127.0.0.1:9", stop);
    });
    int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(listener->port);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::send(client, "GET /", 5, MSG_NOSIGNAL), 5);

    // An HTTP exchange, connected and waiting for its answer.
    testing::HostileServer server(testing::Hostility::silent);
    std::unique_ptr<Http> http = makeHttp("test-agent");
    auto exchange = std::async(std::launch::async,
                               [&] { return http->fetch(HttpRequest{.url = server.url("/")}); });
    ASSERT_TRUE(testing::waitUntil([&] { return server.accepted() > 0; }))
        << "the HTTP exchange never connected";
    ASSERT_TRUE(testing::waitUntil([&] { return holdsFarEndOf(client); }))
        << "the listener never accepted the client";

    // A file this test opens without close-on-exec: only the opener's start drops it.
    const fs::path marker = dir / "marker";
    int inheritable = ::open(marker.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(inheritable, 0);

    spawnPlainly(dir / "plain");
    ASSERT_TRUE(testing::waitFor(dir / "plain"));
    const std::string plain = testing::readFile(dir / "plain");
    EXPECT_EQ(countSockets(plain), 0) << plain;
    // The plain start does keep what is not close-on-exec: the listing can see it.
    EXPECT_NE(plain.find(marker.string()), std::string::npos) << plain;

    // The system opener, a stand-in xdg-open running the same helper.
    const fs::path opener = dir / "bin" / "xdg-open";
    testing::writeFile(opener, std::string("#!/bin/sh\n") + kListDescriptors + "\n");
    ::chmod(opener.c_str(), 0755);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", ((dir / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
    std::string error;
    const bool opened = platform::openWithSystem((dir / "opened").string(), error);
    ::setenv("PATH", oldPath.c_str(), 1);
    ASSERT_TRUE(opened) << error;
    ASSERT_TRUE(testing::waitFor(dir / "opened"));
    const std::string viaOpener = testing::readFile(dir / "opened");
    EXPECT_EQ(countSockets(viaOpener), 0) << viaOpener;
    EXPECT_EQ(viaOpener.find(marker.string()), std::string::npos) << viaOpener;

    ::close(inheritable);
    ::close(client);
    stop = true;
    http->cancel();
    EXPECT_EQ(exchange.get().error, kHttpCancelled);
    EXPECT_FALSE(waiting.get().answered);
}

}  // namespace
}  // namespace launcher
