// WinHTTP under Wine against a real server on 127.0.0.1 (tests/net/winhttp_server.py, started by
// scripts/test-windows.sh, which passes its port in BRICKWALD_TEST_HTTP_PORT).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "crypto/crypto.h"
#include "net/http.h"
#include "platform/environment.h"
#include "release/resumable_download.h"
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
        std::string reason;
        EXPECT_TRUE(http->available(reason)) << reason;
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

// The server's resumable file (winhttp_server.py): its bytes, where the first request is cut, and
// its ETag.
constexpr std::size_t kResumableSize = 300000;
constexpr std::size_t kResumableCut = 120000;
constexpr const char* kResumableEtag = "\"bw-resumable-1\"";

std::string resumableBody() {
    std::string body(kResumableSize, '\0');
    for (std::size_t i = 0; i < body.size(); ++i) {
        body[i] = static_cast<char>((i * 131 + i / 509) % 256);
    }
    return body;
}

// The installs' download of a game build, cut by the server after part of the file: what
// arrived stays, and the next download asks for the rest only (Range from the cut, If-Range with
// the ETag) and ends with the signed file, byte for byte.
TEST_F(WinHttpTest, ACutDownloadIsContinuedWithRangeAndIfRange) {
    const std::string body = resumableBody();
    // The server keeps the headers it saw per run: a name of this run's own.
    const std::string run = std::to_string(std::random_device()());
    Release release;
    release.version = "2.0.0";
    release.download = base + "/resumable/" + run;
    release.file.name = "brickwald-2.0.0-windows-x64.zip";
    release.file.size = body.size();
    release.file.sha512 = sha512(body);
    TempDir versions;
    InstallProgress progress;
    std::string error;
    std::vector<std::string> statuses;
    const InstallStatusFn status = [&statuses](const std::string& text) {
        statuses.push_back(text);
    };

    EXPECT_FALSE(downloadResumable(*http, release, versions.path(), progress, error, status));
    EXPECT_EQ(error, kHttpCutShort);
    EXPECT_EQ(resumableBytes(versions.path(), release.file), kResumableCut);

    ASSERT_TRUE(downloadResumable(*http, release, versions.path(), progress, error, status))
        << error;
    EXPECT_EQ(readFile(partialDownloadPath(versions.path(), release.file)), body);
    EXPECT_EQ(http->fetch(get("/resumable-seen/" + run)).body,
              "|\nbytes=" + std::to_string(kResumableCut) + "-|" + kResumableEtag + "\n");
    EXPECT_EQ(statuses.back(),
              "Verified " + release.file.name + " (SHA-512 matches the signed release entry)");
    EXPECT_NE(
        std::find(statuses.begin(), statuses.end(),
                  "Continued " + release.file.name + " after 120 KB from an earlier download"),
        statuses.end());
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
