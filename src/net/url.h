// URL rules: parsing, the transport policy (https only, plain http only to this machine),
// redirect resolution and percent-encoding and decoding. Pure functions, any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace launcher {

struct ParsedUrl {
    std::string scheme;  // "http" or "https", lower case
    std::string host;    // lower case; an IPv6 literal keeps its brackets ("[::1]")
    std::string target;  // path and query, always starting with "/", never a fragment
    std::uint16_t port = 0;
};

std::optional<ParsedUrl> parseUrl(std::string_view text);
bool isLoopbackHost(const ParsedUrl& url);
bool isAllowedUrl(std::string_view text);
std::string resolveRedirect(const ParsedUrl& current, std::string_view location);
// RFC 3986 unreserved bytes pass; every other byte becomes "%XX" with upper-case digits.
std::string percentEncode(std::string_view bytes);
// Form and query decoding: "%XX" (either case) becomes its byte and "+" a space; a "%" without
// two hex digits after it stays as it is.
std::string percentDecode(std::string_view text);

}  // namespace launcher
