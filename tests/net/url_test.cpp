// URL parsing, the transport policy, redirect resolution and percent-encoding.
#include <gtest/gtest.h>

#include <string>

#include "net/url.h"

namespace launcher {
namespace {

struct ParseCase {
    std::string text;
    const char* scheme;
    const char* host;
    const char* target;
    std::uint16_t port;
};

TEST(ParseUrl, Accepts) {
    const ParseCase cases[] = {
        {"https://API.Brickwald.EXAMPLE", "https", "api.brickwald.example", "/", 443},
        {"HTTPS://api.brickwald.example/v1/x", "https", "api.brickwald.example", "/v1/x", 443},
        {"http://localhost:8080/cb/done?code=a%20b&state=s#frag", "http", "localhost",
         "/cb/done?code=a%20b&state=s", 8080},
        {"http://127.0.0.1", "http", "127.0.0.1", "/", 80},
        // A query or fragment right after the authority.
        {"https://h.example?x=1", "https", "h.example", "/?x=1", 443},
        {"https://h.example#top", "https", "h.example", "/", 443},
        {"https://h.example/a#b?c", "https", "h.example", "/a", 443},
        // An empty port counts as absent.
        {"https://h.example:/p", "https", "h.example", "/p", 443},
        {"http://h.example:", "http", "h.example", "/", 80},
        {"https://h.example:1", "https", "h.example", "/", 1},
        {"https://h.example:65535/", "https", "h.example", "/", 65535},
        {"https://h.example:00443/", "https", "h.example", "/", 443},
        {"http://[::1]:8080/cb", "http", "[::1]", "/cb", 8080},
        {"http://[::1]/", "http", "[::1]", "/", 80},
        {"https://[FE80::1]:", "https", "[fe80::1]", "/", 443},
        {"https://[::1]:/x", "https", "[::1]", "/x", 443},
        {"https://my_host-1.example/", "https", "my_host-1.example", "/", 443},
        // Bytes above 0x7F are allowed outside the host.
        {"https://h.example/caf\xc3\xa9", "https", "h.example", "/caf\xc3\xa9", 443},
    };
    for (const ParseCase& c : cases) {
        std::optional<ParsedUrl> url = parseUrl(c.text);
        ASSERT_TRUE(url.has_value()) << c.text;
        EXPECT_EQ(url->scheme, c.scheme) << c.text;
        EXPECT_EQ(url->host, c.host) << c.text;
        EXPECT_EQ(url->target, c.target) << c.text;
        EXPECT_EQ(url->port, c.port) << c.text;
    }
}

TEST(ParseUrl, Refuses) {
    const std::string cases[] = {
        "",
        "h:",
        "https",
        "h.example/path",
        "ftp://h.example/",
        "file:///etc/passwd",
        "https:/h.example/",
        "https://",
        "https:///path",
        "https://?q",
        "https://:443/",
        "https://h.example:0/",
        "https://h.example:65536/",
        "https://h.example:123456/",
        "https://h.example:12a/",
        "https://h.example:-1/",
        "https://h.example:+80/",
        "https://user@h.example/",
        "https://user:pass@h.example/",
        "https://h.example/a b",
        "https://h.example/a\tb",
        "https://h.example/\x7f",
        "https://h.example/a\nb",
        std::string("https://h.example/a\0b", 21),
        " https://h.example/",
        "https://h ost/",
        "https://h%41.example/",
        "https://h\xc3\xa9.example/",
        "https://[::1/",
        "https://[::1]x/",
        "https://[::1]8080/",
        "https://[::1]:80:80/",
    };
    for (const std::string& text : cases) {
        EXPECT_FALSE(parseUrl(text).has_value()) << "\"" << text << "\"";
    }
}

TEST(IsLoopbackHost, ExactHostsOnly) {
    const std::pair<const char*, bool> cases[] = {
        {"127.0.0.1", true}, {"localhost", true},  {"[::1]", true},
        {"::1", true},       {"127.0.0.2", false}, {"localhost.example", false},
        {"[::2]", false},    {"0.0.0.0", false},   {"", false},
    };
    for (const auto& [host, loopback] : cases) {
        ParsedUrl url{"http", host, "/", 80};
        EXPECT_EQ(isLoopbackHost(url), loopback) << host;
    }
}

TEST(IsAllowedUrl, HttpsAnywhereHttpOnlyToThisMachine) {
    const std::pair<const char*, bool> cases[] = {
        {"https://api.brickwald.example/v1", true},
        {"https://192.0.2.7:8443/", true},
        {"http://127.0.0.1/", true},
        {"http://127.0.0.1:54321/callback?code=x", true},
        {"http://localhost:8080/", true},
        {"HTTP://LOCALHOST/", true},
        {"http://[::1]/", true},
        {"http://[::1]:9000/cb", true},
        {"http://api.brickwald.example/", false},
        {"http://127.0.0.2/", false},
        {"http://localhost.brickwald.example/", false},
        {"http://127.0.0.1@evil.example/", false},
        {"ftp://127.0.0.1/", false},
        {"ws://localhost/", false},
        {"file:///tmp/x", false},
        {"https://user@api.brickwald.example/", false},
        {"not a url", false},
        {"", false},
    };
    for (const auto& [text, allowed] : cases)
        EXPECT_EQ(isAllowedUrl(text), allowed) << text;
}

TEST(ResolveRedirect, FromANonDefaultPort) {
    const ParsedUrl current = *parseUrl("https://api.brickwald.example:8443/v1/items?page=2");
    const std::pair<const char*, const char*> cases[] = {
        // Relative: replaces the last segment and the query.
        {"other?page=3", "https://api.brickwald.example:8443/v1/other?page=3"},
        {"../up", "https://api.brickwald.example:8443/v1/../up"},
        // Absolute path: replaces the whole target.
        {"/v2/list", "https://api.brickwald.example:8443/v2/list"},
        // Scheme-relative: keeps only the scheme.
        {"//cdn.brickwald.example/file.zip", "https://cdn.brickwald.example/file.zip"},
        // Absolute URL: unchanged.
        {"http://127.0.0.1:9000/x", "http://127.0.0.1:9000/x"},
    };
    for (const auto& [location, expected] : cases) {
        EXPECT_EQ(resolveRedirect(current, location), expected) << location;
    }
}

TEST(ResolveRedirect, DefaultPortIsNotWritten) {
    const ParsedUrl https = *parseUrl("https://api.brickwald.example/v1/items?q=/x/y");
    EXPECT_EQ(resolveRedirect(https, "/a"), "https://api.brickwald.example/a");
    // The directory comes from the path only, not from a "/" inside the query.
    EXPECT_EQ(resolveRedirect(https, "b"), "https://api.brickwald.example/v1/b");
    const ParsedUrl http = *parseUrl("http://localhost/cb");
    EXPECT_EQ(resolveRedirect(http, "done"), "http://localhost/done");
    const ParsedUrl httpOn443 = *parseUrl("http://localhost:443/cb");
    EXPECT_EQ(resolveRedirect(httpOn443, "/x"), "http://localhost:443/x");
    const ParsedUrl ipv6 = *parseUrl("http://[::1]:8080/a/b");
    EXPECT_EQ(resolveRedirect(ipv6, "c"), "http://[::1]:8080/a/c");
}

TEST(PercentEncode, UnreservedPassOthersEscapedUpperCase) {
    const std::pair<std::string, const char*> cases[] = {
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b", "a%20b"},
        {"/", "%2F"},
        {"\xc3\xa9", "%C3%A9"},
        {"a+b=c&d?e#f%", "a%2Bb%3Dc%26d%3Fe%23f%25"},
        {std::string("\0\xff", 2), "%00%FF"},
        {"http://127.0.0.1:1234/cb", "http%3A%2F%2F127.0.0.1%3A1234%2Fcb"},
        {"", ""},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(percentEncode(input), expected) << input;
}

TEST(PercentDecode, EscapesAndPlusDecodedBrokenEscapesKept) {
    const std::pair<const char*, std::string> cases[] = {
        {"a%20b+c", "a b c"},
        {"%2f%2F%C3%a9", "//\xc3\xa9"},
        {"%00%ff", std::string("\0\xff", 2)},
        {"100%", "100%"},
        {"%4", "%4"},
        {"%zz%4g", "%zz%4g"},
        {"%%41", "%A"},
        {"", ""},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(percentDecode(input), expected) << input;
    // Every byte comes back from its encoding.
    std::string all;
    for (int c = 0; c < 256; ++c)
        all += static_cast<char>(c);
    EXPECT_EQ(percentDecode(percentEncode(all)), all);
}

}  // namespace
}  // namespace launcher
