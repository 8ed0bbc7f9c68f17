// WinHTTP under Wine against a real server on 127.0.0.1 (tests/net/winhttp_server.py, started by
// scripts/test-windows.sh, which passes its port in BRICKWALD_TEST_HTTP_PORT).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "net/http.h"
#include "platform/environment.h"
#include "support/temp_dir.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempDir;

class WinHttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::optional<std::string> port = platform::environmentVariable("BRICKWALD_TEST_HTTP_PORT");
        if (!port || port->empty()) GTEST_SKIP() << "no test server: run scripts/test-windows.sh";
        base = "http://127.0.0.1:" + *port;
        http = makeHttp("Brickwald-Launcher/test");
        ASSERT_TRUE(http);
        EXPECT_EQ(http->unavailableReason(), "");
    }

    HttpRequest get(const std::string& path) {
        HttpRequest request;
        request.url = base + path;
        return request;
    }

    std::string base;
    std::unique_ptr<Http> http;
};

TEST_F(WinHttpTest, FetchKeepsBodyStatusAndHeaders) {
    HttpResponse hello = http->fetch(get("/hello"));
    EXPECT_EQ(hello.error, "");
    EXPECT_EQ(hello.status, 200);
    EXPECT_EQ(hello.body, "hello from the server");
    EXPECT_EQ(hello.contentType, "text/plain");

    HttpResponse missing = http->fetch(get("/missing"));
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body.size(), 13000u);

    HttpRequest post = get("/echo");
    post.method = "POST";
    post.body = "a=1&b=\xc3\xa9";
    EXPECT_EQ(http->fetch(post).body, "POST a=1&b=\xc3\xa9");

    // Headers go out in order; no cookie engine adds anything.
    HttpRequest headers = get("/headers");
    headers.headers = {{"X-Brickwald", "version 1"}, {"Authorization", "Bearer abc"}};
    EXPECT_EQ(http->fetch(headers).body, "version 1|");
}

TEST_F(WinHttpTest, RedirectsBetweenLoopbackNamesOnlyAndLimitsAreKept) {
    HttpResponse redirected = http->fetch(get("/redirect"));
    EXPECT_EQ(redirected.status, 200);
    EXPECT_EQ(redirected.body, "hello from the server");

    HttpResponse away = http->fetch(get("/away"));
    EXPECT_EQ(away.status, 0);
    EXPECT_EQ(away.error, kHttpRedirectAway);

    EXPECT_EQ(http->fetch(get("/short")).error, kHttpCutShort);
    EXPECT_EQ(http->fetch(get("/huge")).error, kHttpTooLarge);
}

TEST_F(WinHttpTest, DownloadStreamsIntoTheFileAndRemovesItOnFailure) {
    TempDir dir;
    fs::path path = dir.path() / fs::path(L"t\u00e9l\u00e9chargement.bin");
    std::uint64_t lastReceived = 0;
    HttpResponse ok =
        http->download(get("/hello"), path, 1000, [&](std::uint64_t received, std::uint64_t total) {
            lastReceived = received;
            EXPECT_EQ(total, 21u);
            return true;
        });
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(readFile(path), "hello from the server");
    EXPECT_EQ(lastReceived, 21u);

    HttpResponse missing = http->download(get("/missing"), path, 1000000, {});
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body.size(), kHttpErrorBodyLimit);
    EXPECT_FALSE(fs::exists(path));

    HttpResponse small = http->download(get("/hello"), path, 10, {});
    EXPECT_EQ(small.error, kHttpTooLarge);
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(WinHttpTest, ClosedPortCannotConnect) {
    // Port 1 on the loopback address: nothing listens there.
    HttpRequest request;
    request.url = "http://127.0.0.1:1/";
    request.connectTimeoutMs = 3000;
    EXPECT_EQ(http->fetch(request).error, kHttpCannotConnect);
}

}  // namespace
}  // namespace launcher
