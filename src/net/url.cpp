/*
 * Splits http and https addresses into lower-case scheme, host, port and request target, and
 * builds on that split to judge addresses and follow redirects. parseUrl does the checking: the
 * URL test relies on its result, while resolveRedirect takes an already parsed address and returns
 * plain text that has not itself been parsed. The percent coders work on bytes and stand apart
 * from the parsing. Nothing here keeps state between calls.
 */
#include "net/url.h"

#include "crypto/encoding.h"

namespace launcher {
namespace {

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = lowerAscii(c);
    return out;
}

bool isAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Every scheme but "https" gets 80, so parseUrl must have refused other schemes before it asks.
std::uint16_t defaultPort(std::string_view scheme) {
    return scheme == "https" ? 443 : 80;
}

}  // namespace

std::optional<ParsedUrl> parseUrl(std::string_view text) {
    if (text.size() <= 2) return std::nullopt;
    std::size_t sep = text.find("://");
    if (sep == std::string_view::npos) return std::nullopt;
    ParsedUrl url;
    url.scheme = lowered(text.substr(0, sep));
    if (url.scheme != "https" && url.scheme != "http") return std::nullopt;

    std::string_view rest = text.substr(sep + 3);
    std::size_t cut = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, cut);
    if (cut == std::string_view::npos) {
        url.target.assign(1, '/');
    } else {
        url.target = std::string(rest.substr(cut));
        if (url.target[0] != '/') url.target.insert(0, 1, '/');
        std::size_t hash = url.target.find('#');
        if (hash != std::string::npos) url.target.resize(hash);
    }
    if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
    // Covers the whole text, fragment included. A space, CR or LF in the target could otherwise
    // break up the request line. Bytes from 0x80 up pass here, but the host check below refuses
    // them in a host.
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x21 || u == 0x7F) return std::nullopt;
    }

    std::string_view host;
    std::string_view port;
    bool hasPort = false;
    if (authority[0] == '[') {
        std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        // The brackets stay part of the host, so the colons inside are not taken for a port:
        // "[::1]:8080" gives "[::1]" and 8080.
        host = authority.substr(0, close + 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') return std::nullopt;
            port = after.substr(1);
            hasPort = true;
        }
    } else {
        std::size_t colon = authority.rfind(':');
        host = authority.substr(0, colon);
        if (colon != std::string_view::npos) {
            port = authority.substr(colon + 1);
            hasPort = true;
        }
    }
    if (host.empty()) return std::nullopt;
    for (char c : host) {
        if (!isAlnum(c) && c != '-' && c != '.' && c != ':' && c != '[' && c != ']' && c != '_') {
            return std::nullopt;
        }
    }
    url.host = lowered(host);

    if (hasPort && !port.empty()) {
        if (port.size() > 5) return std::nullopt;
        unsigned value = 0;
        for (char c : port) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        if (value < 1 || value > 65535) return std::nullopt;
        url.port = static_cast<std::uint16_t>(value);
    } else {
        url.port = defaultPort(url.scheme);
    }
    return url;
}

bool isLoopbackHost(const ParsedUrl& url) {
    return url.host == "127.0.0.1" || url.host == "localhost" || url.host == "[::1]" ||
           url.host == "::1";
}

bool isAllowedUrl(std::string_view text) {
    std::optional<ParsedUrl> url = parseUrl(text);
    if (!url) return false;
    // Plain http passes only for this machine's own loopback names.
    return url->scheme == "https" || (url->scheme == "http" && isLoopbackHost(*url));
}

std::string resolveRedirect(const ParsedUrl& current, std::string_view location) {
    if (location.find("://") != std::string_view::npos) return std::string(location);
    if (location.substr(0, 2) == "//") return current.scheme + ":" + std::string(location);
    std::string origin = current.scheme + "://" + current.host;
    if (current.port != defaultPort(current.scheme)) {
        origin.append(":").append(std::to_string(current.port));
    }
    if (!location.empty() && location[0] == '/') return origin + std::string(location);
    std::string_view dir = current.target;
    // The query goes first because it may contain slashes. With the target "/a/b?p=/c" and the
    // location "d", dir becomes "/a/" and the path "/a/d". Dot segments such as "../" are not
    // collapsed.
    dir = dir.substr(0, dir.find('?'));
    dir = dir.substr(0, dir.rfind('/') + 1);
    return origin + std::string(dir) + std::string(location);
}

std::string percentEncode(std::string_view bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        if (isAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            // Unsigned, since a negative char would index outside kDigits. The byte 0x2F gives
            // digits 2 and 15, so "%2F".
            auto u = static_cast<unsigned char>(c);
            out += '%';
            out += kDigits[u >> 4];
            out += kDigits[u & 15];
        }
    }
    return out;
}

std::string percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            // A literal plus survives a round trip because percentEncode writes it as "%2B".
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            // "%41" gives 4 * 16 + 1 = 65, "A". Output is not decoded again, so "%2541" yields
            // "%41". A "%" without two hex digits after it is kept as it stands.
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace launcher
