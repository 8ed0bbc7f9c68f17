// Replies, form and header parsing, secrets and file helpers shared by every part of the service.
#include <sodium.h>

#include <chrono>
#include <ctime>
#include <fstream>

#include "crypto/crypto.h"
#include "crypto/encoding.h"
#include "crypto/random.h"
#include "net/url.h"
#include "service.h"

namespace launcher::service {

// Gives the other parts of the service one way to read requests, write replies, and handle secrets
// and times. Replies go through replyJson() or replyPage(), which both forbid caching;
// replyError() only builds a body and hands it to replyJson(). The parsing helpers do not throw
// over bad input but give an empty value or false, so each caller decides on the error reply. The
// clock reads the system time in whole seconds and adds an atomic offset, which lets the service's
// time be moved without touching the machine's.
std::int64_t Clock::now() const {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::seconds>(since).count() + offset_.load();
}

void replyJson(httplib::Response& res, int status, const nlohmann::json& body) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    // Texts from requests may hold broken UTF-8; it is replaced rather than thrown over.
    res.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                    "application/json");
}

void replyError(httplib::Response& res, int status, const std::string& code,
                const std::string& message) {
    // The nested braces make an object, not an array. An empty message leaves its key out, so the
    // body is then just {"error":"invalid_grant"}, for example.
    nlohmann::json body = {{"error", code}};
    if (!message.empty()) body["message"] = message;
    replyJson(res, status, body);
}

std::string htmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Each input character is looked at once, so the "&" of an entity just written is not escaped
    // again: a<b becomes a&lt;b, not a&amp;lt;b.
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

void replyPage(httplib::Response& res, int status, const std::string& title,
               const std::string& bodyHtml) {
    // The title is escaped below but bodyHtml goes in as it is, so callers must run htmlEscape()
    // over any outside text they put in it.
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    // The pages never load anything from elsewhere and must not be framed (the sign-in form).
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; style-src 'unsafe-inline'; form-action 'self' "
                   "http://127.0.0.1:*; frame-ancestors 'none'");
    res.set_header("X-Frame-Options", "DENY");
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width\"><title>" +
        htmlEscape(title) +
        " - Brickwald</title><style>body{font-family:sans-serif;background:#1d2230;color:#e8ecf4;"
        "max-width:34em;margin:3em auto;padding:0 1em}a{color:#8fc8ff}input{margin:.2em 0;"
        "padding:.3em}button{padding:.4em 1.2em;margin-right:.6em}.error{color:#ff6b6b}"
        ".muted{color:#98a2b8}</style></head><body><h1>" +
        htmlEscape(title) + "</h1>\n" + bodyHtml + "\n</body></html>\n";
    res.set_content(page, "text/html; charset=utf-8");
}

bool readJsonObject(const httplib::Request& req, nlohmann::json& out) {
    // With exceptions turned off, broken JSON gives a discarded value, which is not an object.
    // Valid arrays, numbers and strings are refused by the same test.
    out = nlohmann::json::parse(req.body, nullptr, false);
    return out.is_object();
}

// Splits before decoding, so an encoded "&" or "=" stays part of its value. "a=1&b&&c=x=y" gives a
// with "1", b with an empty value and c with "x=y"; the empty piece is skipped.
std::multimap<std::string, std::string> readForm(std::string_view body) {
    std::multimap<std::string, std::string> form;
    while (!body.empty()) {
        const std::size_t amp = body.find('&');
        const std::string_view piece = body.substr(0, amp);
        const std::size_t eq = piece.find('=');
        if (!piece.empty()) {
            form.emplace(percentDecode(piece.substr(0, eq)),
                         eq == std::string_view::npos ? "" : percentDecode(piece.substr(eq + 1)));
        }
        if (amp == std::string_view::npos) break;
        body.remove_prefix(amp + 1);
    }
    return form;
}

std::string formValue(const std::multimap<std::string, std::string>& form, const std::string& key) {
    // A missing field and an empty one look the same to the caller.
    const auto it = form.find(key);
    return it == form.end() ? std::string() : it->second;
}

std::string bearerToken(const httplib::Request& req) {
    const std::string header = req.get_header_value("Authorization");
    constexpr std::string_view prefix = "Bearer ";
    if (header.size() <= prefix.size()) return {};
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // The scheme name is compared without regard to case, while the token after it keeps its
        // case. The casts are needed because tolower is undefined for negative char values.
        if (std::tolower(static_cast<unsigned char>(header[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i]))) {
            return {};
        }
    }
    return header.substr(prefix.size());
}

// The argument counts random bytes, not characters: 9 bytes become 12 characters of base64.
std::string randomToken(std::size_t bytes) {
    std::vector<std::uint8_t> buffer(bytes);
    secureRandom(buffer.data(), buffer.size());
    std::string token = base64UrlEncode(Bytes(buffer.data(), buffer.size()));
    // Unlike a plain fill, this wipe is not optimised away before the buffer is freed.
    sodium_memzero(buffer.data(), buffer.size());
    return token;
}

std::string secretHash(std::string_view secret) {
    const Sha256Digest digest = sha256(secret);
    return toHex(Bytes(digest.data(), digest.size()));
}

bool sameSecret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The comparison takes the same time wherever the first difference lies. Only the lengths are
    // compared openly, and two empty texts count as equal.
    return a.empty() || sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string isoTime(std::int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm parts{};
    // Works in UTC, which the "Z" in the format promises; 0 gives 1970-01-01T00:00:00Z.
    gmtime_r(&t, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

bool onlyChars(std::string_view text, std::string_view extra) {
    // An empty text passes, so callers that need at least one character must check the length
    // themselves.
    for (char c : text) {
        const bool alnum =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum && extra.find(c) == std::string_view::npos) return false;
    }
    return true;
}

bool isLowerHex(std::string_view text, std::size_t length) {
    if (text.size() != length) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

bool readWholeFile(const std::filesystem::path& path, std::size_t maximum, std::string& out) {
    out.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    char buffer[65536];
    // Reading goes on until the limit is passed, by at most one buffer, so a file of exactly
    // `maximum` bytes is accepted and a huge one is never loaded whole.
    while (in && out.size() <= maximum) {
        in.read(buffer, sizeof buffer);
        out.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    if (out.size() > maximum) {
        out.clear();
        return false;
    }
    // The last short read sets the end and fail flags in the normal course, so only bad() tells of
    // a real read error.
    return !in.bad();
}

}  // namespace launcher::service
