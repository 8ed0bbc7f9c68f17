// The libcurl client against real servers on 127.0.0.1.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <future>

#include "net/http.h"
#include "support/local_server.h"
#include "support/temp_dir.h"

namespace launcher {
namespace {

using testing::LocalServer;
using testing::TempDir;

// Also sent as the User-Agent, which SendsExactlyTheCallersHeaders compares with its full text.
constexpr const char* kAgent = "Brickwald-Launcher/test";

// A full disk, seen from a child process of this test program: its file size limit is small and
// SIGXFSZ ignored, so writes past the limit fail with EFBIG. The child is this program started
// again with the address and file in its environment; it runs before main and exits with 0 when
// the download failed as it should.
int fullDiskChild() {
    const char* url = std::getenv("BW_TEST_FULL_DISK_URL");
    const char* file = std::getenv("BW_TEST_FULL_DISK_FILE");
    // -1 means an ordinary run of the tests. Results from 0 up end the process, so this must stay
    // negative.
    if (url == nullptr || file == nullptr) return -1;
    // 64 KiB, while /file serves 1 MiB: the download starts normally and fails partway. The codes
    // 10 to 13 tell which step went wrong, since the child's output is discarded.
    rlimit limit{65536, 65536};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    // By default this signal ends the process, and the client would get no chance to report the
    // failed write.
    signal(SIGXFSZ, SIG_IGN);
    HttpResponse response;
    {
        std::unique_ptr<Http> http = makeHttp(kAgent);
        // The limit of 16 MiB is far above the served 1 MiB, so the size check can't be what ends
        // the download.
        response = http->download(HttpRequest{.url = url}, file, 1 << 24, ProgressFn());
    }
    if (response.status != 0) return 11;
    if (response.error != "Could not write " + std::string(file) + " (disk full?)") return 12;
    if (std::filesystem::exists(file)) return 13;
    return 0;
}
// The initializer runs before main, so the child exits before any test starts. In an ordinary run
// the result is -1 and the program carries on to main.
[[maybe_unused]] const int kChildResult = [] {
    int result = fullDiskChild();
    if (result >= 0) std::exit(result);
    return 0;
}();

// Repeats a to z, so index 27 holds 'b'. The content depends on the position, which lets a
// comparison notice cut or shifted data that a block of equal bytes would hide.
std::string pattern(std::size_t size) {
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<char>('a' + i % 26);
    return out;
}

// Gives each test its own server, client and directory. The routes stand for one kind of server
// behaviour each, and the tests pick one by its path.
class HttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        httplib::Server& s = server.server();
        // Returns what arrived as method|body|X-Test, so "POST|payload|kept" shows in one string
        // what survived a redirect. The GET twin below is needed because a 303 changes the method.
        s.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.method + "|" + req.body + "|" + req.get_header_value("X-Test"),
                            "text/plain");
        });
        s.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.method + "|" + req.body + "|" + req.get_header_value("X-Test"),
                            "text/plain");
        });
        s.Get("/headers", [](const httplib::Request& req, httplib::Response& res) {
            std::string out;
            for (const auto& [name, value] : req.headers)
                out += name + "=" + value + "\n";
            res.set_content(out, "text/plain");
        });
        for (int status : {301, 302, 303, 307, 308}) {
            s.Post("/redirect/" + std::to_string(status),
                   [status](const httplib::Request&, httplib::Response& res) {
                       res.set_redirect("/echo", status);
                   });
        }
        // The number is the count of redirects still to come: /chain/5 answers five redirects and
        // then "end" from /chain/0.
        s.Get(R"(/chain/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            int n = std::stoi(req.matches[1]);
            if (n == 0) {
                res.set_content("end", "text/plain");
            } else {
                res.set_redirect("/chain/" + std::to_string(n - 1), 302);
            }
        });
        // Same server and port under another host name, for a plain http step that stays on
        // loopback.
        s.Get("/to-localhost", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(server.url("/echo", "http", "localhost"), 301);
        });
        // The target lies in a range reserved for documentation. The client must refuse it before
        // it tries to connect.
        s.Get("/to-remote-http", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("http://192.0.2.1/echo", 302);
        });
        // 9 MiB, one more than a body kept in memory may have.
        s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(pattern(9 << 20), "application/octet-stream");
        });
        // The length of 10 MiB is announced in the head, so a client with a lower limit can refuse
        // before it reads the body.
        s.Get("/announced-huge", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(
                10 << 20, "application/octet-stream",
                [this](std::size_t, std::size_t length, httplib::DataSink& sink) {
                    bodyPulled = true;
                    std::string block(std::min<std::size_t>(length, 65536), 'x');
                    return sink.write(block.data(), block.size());
                });
        });
        // Sent in chunks, so no length is announced and the client has to count for itself.
        s.Get("/endless", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(
                "application/octet-stream", [this](std::size_t, httplib::DataSink& sink) {
                    // Lets the handler finish at teardown; without it the body would go on for as
                    // long as the client reads.
                    if (release) return false;
                    std::string block(16384, 'y');
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    return sink.write(block.data(), block.size());
                });
        });
        // Announces 100000 bytes and gives up after 50000, so the client sees the connection end
        // in the middle of the body.
        s.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(100000, "application/octet-stream",
                                     [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         if (offset >= 50000) return false;
                                         std::string block(50000, 'c');
                                         return sink.write(block.data(), block.size());
                                     });
        });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content(pattern(10000), "text/plain");
        });
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Silent for up to 300 x 10 ms = 3 s, far longer than the 400 ms the timeout test
            // allows, but cut short once the test is over.
            for (int i = 0; i < 300 && !release; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            res.set_content("late", "text/plain");
        });
        s.Get("/file", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(pattern(1 << 20), "application/octet-stream");
        });
        // Comes after the routes above are registered, so the server has them from its first
        // request on.
        ASSERT_TRUE(server.start());
        http = makeHttp(kAgent);
        std::string reason;
        ASSERT_TRUE(http->available(reason)) << reason;
    }
    void TearDown() override {
        // Must be raised before the server is stopped: the /endless and /slow handlers look at it
        // to end early.
        release = true;
        server.stop();
    }

    LocalServer server;
    std::unique_ptr<Http> http;
    // Atomic because the server's handlers read it on other threads than the test's. It is
    // declared after the server and so destroyed before it, which is why TearDown has to stop the
    // server first.
    std::atomic<bool> release{false};
    std::atomic<bool> bodyPulled{false};
    TempDir dir;
};

// The real-server counterpart of the scripted test: a 303 arrives as "GET||kept", the other
// statuses as "POST|payload|kept". The X-Test header survives in both cases because the target has
// the same origin.
TEST_F(HttpTest, EachRedirectStatusKeepsOrDropsTheBody) {
    for (int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        HttpRequest request{.method = "POST",
                            .url = server.url("/redirect/" + std::to_string(status)),
                            .headers = {{"X-Test", "kept"}},
                            .body = "payload"};
        HttpResponse response = http->fetch(request);
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.error, "");
        EXPECT_EQ(response.body, status == 303 ? "GET||kept" : "POST|payload|kept");
        EXPECT_EQ(response.contentType, "text/plain");
    }
}

TEST_F(HttpTest, RedirectsAreCountedAndTheSixthRefused) {
    // Five redirects mean six requests, /chain/5 down to /chain/0. Starting at 6 needs one
    // redirect more than allowed.
    EXPECT_EQ(http->fetch(HttpRequest{.url = server.url("/chain/5")}).body, "end");
    EXPECT_EQ(http->fetch(HttpRequest{.url = server.url("/chain/6")}).error, kHttpTooManyRedirects);
    HttpResponse got =
        http->download(HttpRequest{.url = server.url("/chain/5")}, dir / "ok", 100, ProgressFn());
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(testing::readFile(dir / "ok"), "end");
    got =
        http->download(HttpRequest{.url = server.url("/chain/6")}, dir / "six", 100, ProgressFn());
    EXPECT_EQ(got.error, kHttpTooManyRedirects);
    // The refused download must not leave a file, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(dir / "six"));
}

// Fetch, download and the resuming download take one redirect step, so each refusal reads the
// same on every road: a seventh address is too many, a step to plain http elsewhere leaves https.
TEST_F(HttpTest, EveryRoadRefusesARedirectForTheSameReason) {
    struct RefusalCase {
        const char* path;
        const char* error;
    };
    const RefusalCase cases[] = {
        {"/chain/6", kHttpTooManyRedirects},
        {"/to-remote-http", kHttpRedirectAway},
    };
    for (const RefusalCase& c : cases) {
        const HttpRequest request{.url = server.url(c.path)};
        const std::filesystem::path file = dir / "refused";
        ResumeState state;
        // The three transfers run while the array is built, in the order written. They share one
        // target path, so the file check after the loop covers both roads that write.
        const std::pair<const char*, HttpResponse> roads[] = {
            {"fetch", http->fetch(request)},
            {"download", http->download(request, file, 100, ProgressFn())},
            {"resume", http->resumeDownload(request, file, 100, state, ProgressFn())},
        };
        for (const auto& [road, response] : roads) {
            SCOPED_TRACE(std::string(c.path) + " " + road);
            EXPECT_EQ(response.status, 0);
            EXPECT_EQ(response.error, c.error);
        }
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

// The redirect to localhost is followed although the host name changes, since both names are
// loopback. The last address merely begins with "localhost", so it counts as a remote host and is
// refused at the start, with the error for an insecure start rather than for a redirect.
TEST_F(HttpTest, PlainHttpOnlyBetweenLoopbackHosts) {
    HttpResponse response = http->fetch(HttpRequest{.url = server.url("/to-localhost")});
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "GET||");
    response = http->fetch(HttpRequest{.url = server.url("/to-remote-http")});
    EXPECT_EQ(response.status, 0);
    EXPECT_EQ(response.error, kHttpRedirectAway);
    EXPECT_EQ(
        http->fetch(HttpRequest{.url = server.url("/echo", "http", "localhost.example")}).error,
        kHttpInsecure);
}

TEST_F(HttpTest, SendsExactlyTheCallersHeaders) {
    HttpResponse response = http->fetch(HttpRequest{
        .url = server.url("/headers"), .headers = {{"X-First", "1"}, {"X-Second", "2"}}});
    ASSERT_EQ(response.status, 200);
    EXPECT_NE(response.body.find("User-Agent=Brickwald-Launcher/test\n"), std::string::npos);
    EXPECT_NE(response.body.find("X-First=1\n"), std::string::npos);
    EXPECT_NE(response.body.find("X-Second=2\n"), std::string::npos);
    // libcurl adds an Accept header by itself unless told not to. Searching for the bare word
    // covers Accept-Encoding as well.
    EXPECT_EQ(response.body.find("Accept"), std::string::npos);

    // The line break in the value would end this header and begin a second one, X-B, so the
    // request is refused.
    HttpRequest injected{.url = server.url("/headers"), .headers = {{"X-A", "1\r\nX-B: 2"}}};
    EXPECT_EQ(http->fetch(injected).error, kHttpBadHeader);
}

// A body of 9 MiB fails as a whole: the status is 0 and the part already received is not handed
// out.
TEST_F(HttpTest, InMemoryBodyIsCappedAtEightMebibytes) {
    HttpResponse response = http->fetch(HttpRequest{.url = server.url("/big")});
    EXPECT_EQ(response.status, 0);
    EXPECT_EQ(response.error, kHttpTooLarge);
    EXPECT_TRUE(response.body.empty());
}

TEST_F(HttpTest, AnnouncedLengthAboveTheLimitFailsBeforeTheBody) {
    int progressCalls = 0;
    HttpResponse response =
        http->download(HttpRequest{.url = server.url("/announced-huge")}, dir / "f", 1000,
                       [&](std::uint64_t, std::uint64_t) { return ++progressCalls, true; });
    EXPECT_EQ(response.error, kHttpTooLarge);
    // No progress call means that the announced length alone, 10 MiB against a limit of 1000
    // bytes, ended the exchange.
    EXPECT_EQ(progressCalls, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "f"));
}

TEST_F(HttpTest, UnannouncedBodyFailsAsSoonAsItPassesTheLimit) {
    std::uint64_t lastSeen = 0;
    HttpResponse response =
        http->download(HttpRequest{.url = server.url("/endless")}, dir / "f", 200000,
                       [&](std::uint64_t received, std::uint64_t total) {
                           // A total of 0 tells the callback that the length is unknown.
                           EXPECT_EQ(total, 0u);
                           lastSeen = received;
                           return true;
                       });
    EXPECT_EQ(response.error, kHttpTooLarge);
    // The progress reported never passes the limit. Blocks of 16384 bytes fit twelve times
    // (196608) and the thirteenth would pass 200000; the lower bound is loose because data may
    // arrive in other portions.
    EXPECT_LE(lastSeen, 200000u);
    EXPECT_GT(lastSeen, 100000u);
    EXPECT_FALSE(std::filesystem::exists(dir / "f"));
}

// Half of the announced 100000 bytes must not pass for a complete reply: fetch reports the error,
// and download also removes what it has written.
TEST_F(HttpTest, ShortBodyIsCutShort) {
    EXPECT_EQ(http->fetch(HttpRequest{.url = server.url("/cut")}).error, kHttpCutShort);
    HttpResponse response =
        http->download(HttpRequest{.url = server.url("/cut")}, dir / "f", 1 << 20, ProgressFn());
    EXPECT_EQ(response.error, kHttpCutShort);
    EXPECT_FALSE(std::filesystem::exists(dir / "f"));
}

TEST_F(HttpTest, RefusedDownloadKeepsTheStartOfTheErrorTextAndNoFile) {
    // A 404 is an answer, not a failed exchange, so the status is kept and the error stays empty.
    // Download returns the first 4096 of the 10000 bytes as text instead of writing them to the
    // file, while fetch returns the whole body.
    HttpResponse response = http->download(HttpRequest{.url = server.url("/missing")}, dir / "f",
                                           1 << 20, ProgressFn());
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.error, "");
    EXPECT_EQ(response.body, pattern(10000).substr(0, 4096));
    EXPECT_FALSE(std::filesystem::exists(dir / "f"));

    response = http->fetch(HttpRequest{.url = server.url("/missing")});
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.body, pattern(10000));
}

TEST_F(HttpTest, DownloadWritesTheFileAndReportsProgress) {
    std::uint64_t lastReceived = 0;
    std::uint64_t lastTotal = 0;
    TempDir other;
    HttpResponse response =
        http->download(HttpRequest{.url = server.url("/file")}, dir / "f", 1 << 20,
                       [&](std::uint64_t received, std::uint64_t total) {
                           lastReceived = received;
                           lastTotal = total;
                           return true;
                       });
    EXPECT_EQ(response.status, 200);
    EXPECT_TRUE(response.body.empty());
    EXPECT_EQ(lastReceived, 1u << 20);
    EXPECT_EQ(lastTotal, 1u << 20);
    EXPECT_EQ(testing::readFile(dir / "f"), pattern(1 << 20));

    // A progress callback that says stop ends the download.
    response = http->download(HttpRequest{.url = server.url("/file")}, dir / "g", 1 << 20,
                              [](std::uint64_t, std::uint64_t) { return false; });
    // A stop from the callback gives the same error as a cancelled client, and the part already
    // written is removed.
    EXPECT_EQ(response.error, kHttpCancelled);
    EXPECT_FALSE(std::filesystem::exists(dir / "g"));
}

TEST_F(HttpTest, RedirectToAnotherPortLeavesTheBearerAndTheBodyBehind) {
    // Another port of this machine is another origin.
    LocalServer other;
    // Counts the requests that really reach the second server; the handlers raise it on the
    // server's threads.
    std::atomic<int> otherRequests{0};
    other.server().Get("/headers", [&](const httplib::Request& req, httplib::Response& res) {
        ++otherRequests;
        res.set_content(
            "auth=" + req.get_header_value("Authorization") + "|" + req.get_header_value("X-Test"),
            "text/plain");
    });
    other.server().Post("/headers", [&](const httplib::Request&, httplib::Response& res) {
        ++otherRequests;
        res.set_content("posted", "text/plain");
    });
    // Started before its address is taken, because the redirects below need the port it listens
    // on.
    ASSERT_TRUE(other.start());
    const std::string target = other.url("/headers");
    server.server().Get("/away", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(target, 302);
    });
    // A 307 keeps method and body, so following it would hand the body to the other server.
    server.server().Post("/away", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(target, 307);
    });
    const std::vector<std::pair<std::string, std::string>> headers = {
        {"Authorization", "Bearer secret"}, {"X-Test", "kept"}};

    HttpResponse response =
        http->fetch(HttpRequest{.url = server.url("/away"), .headers = headers});
    EXPECT_EQ(response.status, 200);
    // The empty text after "auth=" shows that the bearer was dropped, while X-Test went along.
    EXPECT_EQ(response.body, "auth=|kept");
    response = http->download(HttpRequest{.url = server.url("/away"), .headers = headers},
                              dir / "d", 1000, ProgressFn());
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(testing::readFile(dir / "d"), "auth=|kept");

    // A POST with a refresh token in its body is not sent on.
    response = http->fetch(HttpRequest{.method = "POST",
                                       .url = server.url("/away"),
                                       .headers = headers,
                                       .body = "refresh_token=secret"});
    EXPECT_EQ(response.status, 0);
    EXPECT_EQ(response.error, kHttpRedirectWithData);
    // The fetch and the download account for the two requests. A third would mean that the POST
    // had been sent on.
    EXPECT_EQ(otherRequests.load(), 2);
}

TEST_F(HttpTest, CancelStopsATransferInProgressAndEveryLaterOne) {
    std::promise<void> started;
    std::atomic<bool> signalled{false};
    auto result = std::async(std::launch::async, [&] {
        // The limit of 1 TiB is out of reach, so the cancellation is what ends this endless body.
        return http->download(HttpRequest{.url = server.url("/endless")}, dir / "f", 1ull << 40,
                              [&](std::uint64_t, std::uint64_t) {
                                  // A promise can be set once and a second set_value throws, while
                                  // progress is reported many times. The exchange lets just the
                                  // first call through.
                                  if (!signalled.exchange(true)) started.set_value();
                                  return true;
                              });
    });
    // Waits for the first progress report, so the cancel below hits a transfer that is already
    // receiving data.
    started.get_future().wait();
    http->cancel();
    HttpResponse response = result.get();
    EXPECT_EQ(response.error, kHttpCancelled);
    EXPECT_FALSE(std::filesystem::exists(dir / "f"));
    // Cancelling is lasting: a later request on the same client fails too, though /echo would
    // answer at once.
    EXPECT_EQ(http->fetch(HttpRequest{.url = server.url("/echo")}).error, kHttpCancelled);
}

TEST_F(HttpTest, StalledReplyTimesOut) {
    // The server accepts the request but sends nothing for up to 3 s, so the request's own limit
    // of 400 ms runs out first.
    HttpRequest request{.url = server.url("/slow"), .transferTimeoutMs = 400};
    EXPECT_EQ(http->fetch(request).error, kHttpTimedOut);
}

// Starting a server and stopping it again yields a port that was just in use and now has no
// listener. The address is taken while the server still runs.
TEST_F(HttpTest, ClosedPortCannotConnect) {
    LocalServer closed;
    ASSERT_TRUE(closed.start());
    std::string url = closed.url("/");
    closed.stop();
    EXPECT_EQ(http->fetch(HttpRequest{.url = url}).error, kHttpCannotConnect);
}

TEST_F(HttpTest, FullDiskFailsTheDownloadAndRemovesTheFile) {
    std::string url = "BW_TEST_FULL_DISK_URL=" + server.url("/file");
    std::string file = "BW_TEST_FULL_DISK_FILE=" + (dir / "full").string();
    // Starts this same program again with the two variables that fullDiskChild looks for. The
    // child downloads from this test's server into this test's directory, and its exit code is the
    // whole report: 0 for the expected failure, 10 to 13 for the step that went wrong.
    EXPECT_EQ(testing::runProgram({"/proc/self/exe"}, {.outputPath = testing::kDiscard,
                                                       .errorPath = testing::kDiscard,
                                                       .addedEnvironment = {url, file}}),
              0);
}

// Stands outside the fixture because it needs a TLS server with its own certificate, created in
// the temporary directory before the server is built.
TEST(HttpTls, SelfSignedServerIsRefused) {
    TempDir dir;
    ASSERT_TRUE(testing::makeSelfSignedCertificate(dir.path()));
    LocalServer server(std::make_unique<httplib::SSLServer>((dir / "cert.pem").c_str(),
                                                            (dir / "key.pem").c_str()));
    server.server().Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("secret", "text/plain");
    });
    ASSERT_TRUE(server.start());
    std::unique_ptr<Http> http = makeHttp(kAgent);
    HttpResponse response = http->fetch(HttpRequest{.url = server.url("/", "https")});
    EXPECT_EQ(response.status, 0);
    EXPECT_EQ(response.error, kHttpTlsFailed);
    // The refusal comes in the handshake, before a request is sent, so nothing of the reply may
    // reach the caller.
    EXPECT_TRUE(response.body.empty());
}

}  // namespace
}  // namespace launcher
