// Servers that answer too slowly on purpose: no trickle of bytes may hold an exchange past its
// deadline, and a request's own stop flag ends it while nothing arrives.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "net/http.h"
#include "support/hostile_server.h"
#include "support/temp_dir.h"

namespace launcher {
namespace {

using namespace std::chrono_literals;
using testing::HostileServer;
using testing::Hostility;
using Clock = std::chrono::steady_clock;

// Far beyond every deadline of these tests (generous, the machine may be busy), below the stall
// clock of 20 s and what the servers would hold: an exchange that ends later was held.
constexpr auto kHeld = 15s;

struct DeadlineCase {
    const char* name;
    Hostility mode;
    bool download;
};

TEST(HttpDeadlines, NoTrickleHoldsAnExchangePastItsDeadline) {
    const DeadlineCase cases[] = {
        {"silent fetch", Hostility::silent, false},
        {"trickled head, fetch", Hostility::trickleHead, false},
        {"trickled body, fetch", Hostility::trickleBody, false},
        {"silent download", Hostility::silent, true},
        {"trickled head, download", Hostility::trickleHead, true},
        {"trickled body, download", Hostility::trickleBody, true},
    };
    testing::TempDir dir;
    for (const DeadlineCase& c : cases) {
        SCOPED_TRACE(c.name);
        HostileServer server(c.mode);
        ASSERT_NE(server.port(), 0);
        std::unique_ptr<Http> http = makeHttp("test-agent");
        // One byte every 100 ms never trips the stall clock of 20 s; the deadline and the
        // minimum rate must end it. The limits are the object's, as the launcher sets them.
        http->setLimits(
            {.fetchDeadlineMs = 700, .downloadWindowMs = 500, .downloadWindowBytes = 1000});
        const auto start = Clock::now();
        HttpResponse response = c.download ? http->download(HttpRequest{.url = server.url("/file")},
                                                            dir / "file", 1 << 20, ProgressFn())
                                           : http->fetch(HttpRequest{.url = server.url("/api")});
        const auto took = Clock::now() - start;
        EXPECT_EQ(response.status, 0);
        EXPECT_EQ(response.error, kHttpTimedOut);
        EXPECT_GE(took, 400ms);
        EXPECT_LT(took, kHeld);
        EXPECT_FALSE(std::filesystem::exists(dir / "file"));
    }
}

TEST(HttpDeadlines, RequestsOwnDeadlineAndRateWin) {
    HostileServer server(Hostility::trickleBody);
    std::unique_ptr<Http> http = makeHttp("test-agent");
    // The object's limits are long; the request's own are short.
    HttpResponse response = http->fetch(HttpRequest{.url = server.url("/"), .totalTimeoutMs = 600});
    EXPECT_EQ(response.error, kHttpTimedOut);

    testing::TempDir dir;
    const auto start = Clock::now();
    response = http->download(
        HttpRequest{.url = server.url("/"), .rateWindowMs = 400, .minWindowBytes = 100}, dir / "f",
        1 << 20, ProgressFn());
    EXPECT_EQ(response.error, kHttpTimedOut);
    EXPECT_LT(Clock::now() - start, kHeld);
}

TEST(HttpDeadlines, EnoughBytesPerWindowKeepADownloadGoing) {
    // Ten bytes a second meet a minimum of 2 bytes per 300 ms window: the exchange is still
    // running when the caller stops it.
    HostileServer server(Hostility::trickleBody, 100ms);
    std::unique_ptr<Http> http = makeHttp("test-agent");
    testing::TempDir dir;
    std::atomic<bool> stop{false};
    std::uint64_t got = 0;
    auto result = std::async(std::launch::async, [&] {
        return http->download(
            HttpRequest{
                .url = server.url("/"), .rateWindowMs = 300, .minWindowBytes = 2, .cancel = &stop},
            dir / "f", 1 << 20, [&](std::uint64_t received, std::uint64_t) {
                got = received;
                return true;
            });
    });
    EXPECT_EQ(result.wait_for(1500ms), std::future_status::timeout);
    stop = true;
    ASSERT_EQ(result.wait_for(kHeld), std::future_status::ready);
    EXPECT_EQ(result.get().error, kHttpCancelled);
    EXPECT_GT(got, 5u);
}

TEST(HttpDeadlines, OwnStopFlagEndsAnExchangeWhileNothingArrives) {
    for (Hostility mode : {Hostility::silent, Hostility::trickleHead}) {
        HostileServer server(mode, 2s);
        std::unique_ptr<Http> http = makeHttp("test-agent");
        std::atomic<bool> stop{false};
        auto result = std::async(std::launch::async, [&] {
            return http->fetch(HttpRequest{.url = server.url("/"), .cancel = &stop});
        });
        while (server.accepted() == 0)
            std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(200ms);
        const auto raised = Clock::now();
        stop = true;
        ASSERT_EQ(result.wait_for(kHeld), std::future_status::ready);
        EXPECT_LT(Clock::now() - raised, 2s);
        EXPECT_EQ(result.get().error, kHttpCancelled);
        // Nothing else of the object is stopped.
        EXPECT_FALSE(http->isCancelled());
    }
}

TEST(HttpDeadlines, ObjectCancelEndsEveryExchangeAtOnce) {
    HostileServer server(Hostility::silent);
    std::unique_ptr<Http> http = makeHttp("test-agent");
    testing::TempDir dir;
    std::vector<std::future<HttpResponse>> running;
    for (int i = 0; i < 3; ++i) {
        running.push_back(std::async(std::launch::async, [&, i] {
            return i == 0 ? http->fetch(HttpRequest{.url = server.url("/")})
                          : http->download(HttpRequest{.url = server.url("/")},
                                           dir / std::to_string(i), 1 << 20, ProgressFn());
        }));
    }
    while (server.accepted() < 3)
        std::this_thread::sleep_for(10ms);
    const auto start = Clock::now();
    http->cancel();
    for (auto& r : running) {
        ASSERT_EQ(r.wait_for(kHeld), std::future_status::ready);
        EXPECT_EQ(r.get().error, kHttpCancelled);
    }
    EXPECT_LT(Clock::now() - start, 2s);
}

}  // namespace
}  // namespace launcher
