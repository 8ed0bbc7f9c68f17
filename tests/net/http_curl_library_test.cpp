// The libcurl client loads its library at run time: not when a client is made, once for every
// thread that needs it, and when the library cannot be loaded or lacks a function the client is
// unavailable with a sentence that names the library and the loader's reason.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "net/http.h"
#include "net/http_curl.h"
#include "support/local_server.h"

namespace launcher {
namespace {

constexpr const char* kAgent = "Brickwald-Launcher/test";
constexpr const char* kStartFailure = "The network library could not be started (";

// Whether the process has `file` loaded now; loads nothing.
bool isLoaded(const char* file) {
    void* handle = ::dlopen(file, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    ::dlclose(handle);
    return true;
}

// A server that counts the requests that reach it and answers "ok".
class CountingServer {
public:
    CountingServer() {
        server_.server().Get("/ok", [this](const httplib::Request&, httplib::Response& res) {
            ++requests;
            res.set_content("ok", "text/plain");
        });
    }
    bool start() { return server_.start(); }
    std::string url() const { return server_.url("/ok"); }

    std::atomic<int> requests{0};

private:
    testing::LocalServer server_;
};

// Fetches `url` on `threads` threads at once through one client; the error texts (empty for a
// 200 "ok") in thread order.
std::vector<std::string> fetchTogether(Http& http, const std::string& url, int threads) {
    std::vector<std::string> errors(threads);
    std::atomic<int> ready{0};
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) {
        running.emplace_back([&, t] {
            ++ready;
            while (ready.load() < threads)
                std::this_thread::yield();
            const HttpResponse response = http.fetch(HttpRequest{.url = url});
            errors[t] = response.status == 200 && response.body == "ok"
                            ? std::string()
                            : "status " + std::to_string(response.status) + ": " + response.error;
        });
    }
    for (std::thread& thread : running)
        thread.join();
    return errors;
}

// Runs in a process of its own (each test does under ctest): nothing here has loaded libcurl yet.
TEST(CurlLibrary, MakingAClientLoadsNothingAndTheFirstQuestionLoadsTheSystemLibrary) {
    ASSERT_FALSE(isLoaded(kCurlLibraryFile)) << "this test program links libcurl";
    std::unique_ptr<Http> http = makeHttp(kAgent);
    http->cancel();  // nothing in progress: nothing to wake, and nothing is loaded for it
    EXPECT_FALSE(isLoaded(kCurlLibraryFile));

    std::unique_ptr<Http> second = makeHttp(kAgent);
    std::string reason;
    ASSERT_TRUE(second->available(reason)) << reason;
    EXPECT_TRUE(reason.empty());
    EXPECT_TRUE(isLoaded(kCurlLibraryFile));
}

TEST(CurlLibrary, ThreadsThatNeedTheLibraryFirstTogetherAllGetIt) {
    CountingServer server;
    ASSERT_TRUE(server.start());
    // A client of its own on the system's file: its library is loaded by the first of these
    // fetches, while the others wait for it.
    std::unique_ptr<Http> http = makeCurlHttp(kAgent, kCurlLibraryFile);
    for (const std::string& error : fetchTogether(*http, server.url(), 8)) {
        EXPECT_EQ(error, "");
    }
    EXPECT_EQ(server.requests.load(), 8);
    std::string reason;
    EXPECT_TRUE(http->available(reason)) << reason;
}

TEST(CurlLibrary, AMissingLibraryMakesTheClientUnavailableAndEveryExchangeSaysWhy) {
    CountingServer server;
    ASSERT_TRUE(server.start());
    const std::string file = "libbrickwald-absent.so.4";
    std::unique_ptr<Http> http = makeCurlHttp(kAgent, file);

    // Exchanges that start before anyone asked fail with the sentence the question gives.
    const std::vector<std::string> errors = fetchTogether(*http, server.url(), 4);
    std::string reason;
    EXPECT_FALSE(http->available(reason));
    EXPECT_EQ(reason, std::string(kStartFailure) + file + " could not be loaded: " + file +
                          ": cannot open shared object file: No such file or directory).");
    for (const std::string& error : errors) {
        EXPECT_EQ(error, "status 0: " + reason);
    }
    const HttpResponse later = http->fetch(HttpRequest{.url = server.url()});
    EXPECT_EQ(later.status, 0);
    EXPECT_EQ(later.error, reason);
    EXPECT_EQ(server.requests.load(), 0);

    // The same answer every time; stopping the client has nothing to wake.
    std::string again;
    EXPECT_FALSE(http->available(again));
    EXPECT_EQ(again, reason);
    http->cancel();
    EXPECT_EQ(http->fetch(HttpRequest{.url = server.url()}).error, kHttpCancelled);
}

TEST(CurlLibrary, ALibraryWithoutCurlsFunctionsIsRefusedByTheFirstOneItLacks) {
    CountingServer server;
    ASSERT_TRUE(server.start());
    // zlib: a library every Debian system has, with none of libcurl's functions.
    const std::string file = "libz.so.1";
    std::unique_ptr<Http> http = makeCurlHttp(kAgent, file);
    std::string reason;
    EXPECT_FALSE(http->available(reason));
    EXPECT_EQ(reason.rfind(std::string(kStartFailure) + file + " lacks curl_global_init: ", 0), 0u)
        << reason;
    EXPECT_NE(reason.find("undefined symbol: curl_global_init"), std::string::npos) << reason;
    EXPECT_EQ(reason.back(), '.');

    const HttpResponse response = http->fetch(HttpRequest{.url = server.url()});
    EXPECT_EQ(response.status, 0);
    EXPECT_EQ(response.error, reason);
    EXPECT_EQ(server.requests.load(), 0);
}

}  // namespace
}  // namespace launcher
