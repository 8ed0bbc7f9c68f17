// The redirect and address policy of Http::fetch, Http::download and Http::resumeDownload, with a
// scripted exchange in place of the network: these cases need hosts other than this machine.
#include <gtest/gtest.h>

#include <deque>

#include "net/http.h"
#include "support/temp_dir.h"

namespace launcher {
namespace {

// One scripted answer. The defaults describe a final 200 without a redirect.
struct Reply {
    std::int32_t status = 200;
    std::string location;
    std::string body;
};

// Replaces the single exchange and leaves the redirect handling of the base class in place, so the
// tests see the policy's decisions in the list of requests that reached send.
class ScriptedHttp : public Http {
public:
    ScriptedHttp() : Http("test-agent") {}
    HttpResponse send(const HttpRequest& request, const SinkFn& sink, std::uint64_t,
                      const ProgressFn&) override {
        // Recorded before the script is consulted, so a request that finds no reply left still
        // counts as sent.
        sent.push_back(request);
        if (replies.empty()) return httpFailure("no scripted reply");
        Reply reply = replies.front();
        replies.pop_front();
        HttpResponse response;
        response.status = reply.status;
        response.location = reply.location;
        // The head check runs with status and location filled in but before the body is handed
        // over. When it refuses, its text becomes the error and the sink gets nothing.
        if (std::string refused; request.onHead && !request.onHead(response, refused)) {
            return httpFailure(refused);
        }
        // With a sink the body goes there and response.body stays empty. Without one it is
        // returned in memory.
        if (sink) {
            sink(reply.body.data(), reply.body.size());
        } else {
            response.body = reply.body;
        }
        return response;
    }
    bool available(std::string&) override { return true; }
    // Just raises the inherited flag. The base class has to look at it before calling send, which
    // CancelledObjectAnswersCancelled checks.
    void cancel() override { cancelled_ = true; }

    std::deque<Reply> replies;
    std::vector<HttpRequest> sent;
};

// The three roads that follow redirects, each with the one redirect step.
enum class Road { fetch, download, resume };
constexpr Road kRoads[] = {Road::fetch, Road::download, Road::resume};

const char* roadName(Road road) {
    return road == Road::fetch ? "fetch" : road == Road::download ? "download" : "resume";
}

// `file` is the download's target (unused by fetch).
HttpResponse travel(Http& http, Road road, const HttpRequest& request,
                    const std::filesystem::path& file) {
    // The limit of 100 bytes is well above the scripted bodies, so size plays no part here. The
    // resume road gets a new ResumeState on each call and so begins without earlier progress.
    if (road == Road::fetch) return http.fetch(request);
    if (road == Road::download) return http.download(request, file, 100, ProgressFn());
    ResumeState state;
    return http.resumeDownload(request, file, 100, state, ProgressFn());
}

struct PolicyCase {
    const char* start;
    const char* location;
    bool followed;
    const char* error;  // when not followed
};

// Plain http is accepted as a target just when both ends are loopback hosts, whatever their names
// or ports. A step from a remote https host to loopback http is therefore refused too. An
// unsupported scheme or a user name in the address is reported with the same error as too many
// redirects.
TEST(HttpPolicy, RedirectTargets) {
    const PolicyCase cases[] = {
        {"https://a.example/x", "https://b.example/y", true, ""},
        {"https://a.example/x", "/y", true, ""},
        {"https://a.example/x", "http://a.example/y", false, kHttpRedirectAway},
        {"https://a.example/x", "http://127.0.0.1/y", false, kHttpRedirectAway},
        {"https://127.0.0.1/x", "http://localhost:8080/y", true, ""},
        {"http://127.0.0.1:81/x", "http://[::1]/y", true, ""},
        {"http://127.0.0.1/x", "http://a.example/y", false, kHttpRedirectAway},
        {"https://a.example/x", "ftp://a.example/y", false, kHttpTooManyRedirects},
        {"https://a.example/x", "https://user@a.example/", false, kHttpTooManyRedirects},
    };
    testing::TempDir dir;
    for (const PolicyCase& c : cases) {
        for (Road road : kRoads) {
            SCOPED_TRACE(std::string(c.start) + " -> " + c.location + " " + roadName(road));
            // The directory is shared by the cases, so a file left by a followed redirect would
            // spoil the check that a refused one leaves none.
            std::filesystem::remove(dir / "file");
            ScriptedHttp http;
            // The second reply is there even for refused cases: a redirect followed by mistake
            // would succeed and show up as a second request.
            http.replies = {{302, c.location, "moved"}, {200, "", "done"}};
            HttpRequest request;
            request.url = c.start;
            HttpResponse response = travel(http, road, request, dir / "file");
            if (c.followed) {
                EXPECT_EQ(response.status, 200);
                ASSERT_EQ(http.sent.size(), 2u);
            } else {
                EXPECT_EQ(response.status, 0);
                EXPECT_EQ(response.error, c.error);
                EXPECT_EQ(http.sent.size(), 1u);
                EXPECT_FALSE(std::filesystem::exists(dir / "file"));
            }
        }
    }
}

TEST(HttpPolicy, InsecureStartRefusedWithoutSending) {
    // Three ways to fail before sending: plain http to a remote host, a scheme other than http(s)
    // even on loopback, and text that is no address. They share one error.
    for (const char* url : {"http://a.example/", "ftp://127.0.0.1/", "not a url"}) {
        ScriptedHttp http;
        EXPECT_EQ(http.fetch(HttpRequest{.url = url}).error, kHttpInsecure);
        EXPECT_TRUE(http.sent.empty());
    }
}

// With five redirects the requests are the start and /step0 to /step4, six in all, and the last
// gets the 200. With six, the sixth reply points to /step5, which is refused, so the count of
// requests is again six.
TEST(HttpPolicy, FiveRedirectsFollowedTheSixthRefused) {
    for (Road road : kRoads) {
        for (int redirects : {5, 6}) {
            SCOPED_TRACE(std::string(roadName(road)) + " " + std::to_string(redirects));
            ScriptedHttp http;
            for (int i = 0; i < redirects; ++i) {
                http.replies.push_back({307, "/step" + std::to_string(i), ""});
            }
            http.replies.push_back({200, "", "end"});
            testing::TempDir dir;
            HttpRequest request{.url = "https://a.example/"};
            HttpResponse response = travel(http, road, request, dir / "f");
            if (redirects == 5) {
                EXPECT_EQ(response.status, 200);
                EXPECT_EQ(http.sent.back().url, "https://a.example/step4");
            } else {
                EXPECT_EQ(response.error, kHttpTooManyRedirects);
                EXPECT_EQ(http.sent.size(), 6u);
                EXPECT_FALSE(std::filesystem::exists(dir / "f"));
            }
        }
    }
}

// A 303 turns the POST into a GET without a body. The other four statuses, 301 and 302 included,
// repeat method and body unchanged. The target has the same origin, so the headers stay complete.
TEST(HttpPolicy, MethodAndBodyAcrossRedirects) {
    for (int status : {301, 302, 303, 307, 308}) {
        for (Road road : kRoads) {
            SCOPED_TRACE(std::to_string(status) + " " + roadName(road));
            ScriptedHttp http;
            http.replies = {{status, "https://a.example/next", ""}, {200, "", ""}};
            HttpRequest request{.method = "POST",
                                .url = "https://a.example/",
                                .headers = {{"X-One", "1"}},
                                .body = "payload"};
            testing::TempDir dir;
            (void)travel(http, road, request, dir / "f");
            ASSERT_EQ(http.sent.size(), 2u);
            const HttpRequest& second = http.sent[1];
            const bool becomesGet = status == 303;
            EXPECT_EQ(second.method, becomesGet ? "GET" : "POST");
            EXPECT_EQ(second.body, becomesGet ? "" : "payload");
            EXPECT_EQ(second.headers, request.headers);
        }
    }
}

struct OriginCase {
    const char* start;
    const char* location;
    bool sameOrigin;
};

TEST(HttpPolicy, CredentialsAndBodiesStayWithTheirOrigin) {
    const OriginCase cases[] = {
        {"https://a.example/x", "/y", true},
        {"https://a.example/x", "https://A.example:443/y", true},
        {"https://a.example/x", "https://b.example/y", false},
        {"https://a.example/x", "https://a.example:8443/y", false},
        {"https://127.0.0.1/x", "http://127.0.0.1/y", false},
        {"http://127.0.0.1:81/x", "http://localhost:81/y", false},
    };
    // The lower-case name shows that the bearer header is recognised whatever its case.
    const std::vector<std::pair<std::string, std::string>> headers = {
        {"X-One", "1"}, {"authorization", "Bearer secret"}};
    const std::vector<std::pair<std::string, std::string>> withoutBearer = {{"X-One", "1"}};
    testing::TempDir dir;
    for (const OriginCase& c : cases) {
        for (int status : {301, 302, 303, 307, 308}) {
            for (bool withBody : {false, true}) {
                for (Road road : kRoads) {
                    SCOPED_TRACE(std::string(c.start) + " -> " + c.location + " " +
                                 std::to_string(status) + (withBody ? " POST " : " GET ") +
                                 roadName(road));
                    std::filesystem::remove(dir / "f");
                    ScriptedHttp http;
                    http.replies = {{status, c.location, ""}, {200, "", "done"}};
                    HttpRequest request{.method = withBody ? "POST" : "GET",
                                        .url = c.start,
                                        .headers = headers,
                                        .body = withBody ? "refresh_token=secret" : ""};
                    HttpResponse response = travel(http, road, request, dir / "f");
                    // The body goes along unless a 303 turns the request into a GET.
                    const bool bodyGoes = withBody && status != 303;
                    // A body bound for another origin stops the exchange instead of being dropped
                    // silently. After a 303 there is no body left, so a POST may then go on to
                    // another origin as a GET.
                    if (!c.sameOrigin && bodyGoes) {
                        EXPECT_EQ(response.error, kHttpRedirectWithData);
                        EXPECT_EQ(http.sent.size(), 1u);
                        EXPECT_FALSE(std::filesystem::exists(dir / "f"));
                        continue;
                    }
                    EXPECT_EQ(response.status, 200);
                    ASSERT_EQ(http.sent.size(), 2u);
                    // Crossing to another origin removes just the authorization header; X-One
                    // still goes along.
                    EXPECT_EQ(http.sent[1].headers, c.sameOrigin ? headers : withoutBearer);
                    EXPECT_EQ(http.sent[1].body, bodyGoes ? request.body : "");
                }
            }
        }
    }
}

// Nothing is scripted, so a request that reached send would fail with "no scripted reply" rather
// than the cancelled error.
TEST(HttpPolicy, CancelledObjectAnswersCancelled) {
    ScriptedHttp http;
    http.cancel();
    testing::TempDir dir;
    EXPECT_EQ(http.fetch(HttpRequest{.url = "https://a.example/"}).error, kHttpCancelled);
    EXPECT_EQ(
        http.download(HttpRequest{.url = "https://a.example/"}, dir / "f", 1, ProgressFn()).error,
        kHttpCancelled);
    EXPECT_TRUE(http.sent.empty());
}

// The parent directory doesn't exist and is not created. The empty list of requests shows that the
// target is opened before anything is sent, so an unwritable path costs no exchange.
TEST(HttpPolicy, DownloadIntoUnwritablePath) {
    ScriptedHttp http;
    testing::TempDir dir;
    std::filesystem::path path = dir / "missing" / "file";
    HttpResponse response =
        http.download(HttpRequest{.url = "https://a.example/"}, path, 1, ProgressFn());
    EXPECT_EQ(response.error, "Could not write " + path.string());
    EXPECT_TRUE(http.sent.empty());
}

}  // namespace
}  // namespace launcher
