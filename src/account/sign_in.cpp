/*
 * Builds the values and addresses for an OAuth sign-in with PKCE. The random verifier stays with
 * the caller for the later code exchange, while its hash and the random state go into the
 * authorization URL. The redirect text put into that URL should be kept too, since the exchange
 * sends it again.
 */
#include "account/sign_in.h"

#include <algorithm>
#include <cctype>

#include "crypto/crypto.h"
#include "crypto/encoding.h"
#include "crypto/random.h"
#include "net/url.h"

namespace launcher {

namespace {

// The buffer holds 32 bytes, so `bytes` must not be more than that.
std::string randomText(std::size_t bytes) {
    std::uint8_t buffer[32];
    secureRandom(buffer, bytes);
    return base64UrlEncode(Bytes(buffer, bytes));
}

// Where `needle` (lower case) first occurs in `text`, ignoring ASCII case.
std::size_t findIgnoringCase(std::string_view text, std::string_view needle) {
    const auto it = std::search(
        text.begin(), text.end(), needle.begin(), needle.end(),
        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    return it == text.end() ? std::string_view::npos : static_cast<std::size_t>(it - text.begin());
}

}  // namespace

PkceValues makePkceValues() {
    PkceValues pkce;
    pkce.verifier = randomText(32);
    // The hash covers the verifier's 43 characters, not the 32 random bytes behind them, as PKCE's
    // S256 method requires.
    const Sha256Digest digest = sha256(pkce.verifier);
    pkce.challenge = base64UrlEncode(Bytes(digest.data(), digest.size()));
    pkce.state = randomText(16);
    return pkce;
}

std::string webSiteBase(std::string_view base) {
    std::string site(base);
    while (!site.empty() && site.back() == '/')
        site.pop_back();
    const std::optional<ParsedUrl> url = parseUrl(site);
    if (!url || url->host.size() <= 3 || !url->host.starts_with("api.")) return site;
    const std::size_t at = findIgnoringCase(site, url->host);
    if (at != std::string::npos) site.erase(at, 4);
    return site;
}

std::string redirectUri(std::uint16_t port) {
    return "http://127.0.0.1:" + std::to_string(port) + "/callback";
}

// Only the redirect needs escaping, for its ":" and "/"; the challenge and state are base64url,
// which is plain in a query.
std::string authorizationQuery(std::string_view redirect, const PkceValues& pkce) {
    return std::string("response_type=code&client_id=") + kOAuthClientId +
           "&redirect_uri=" + percentEncode(redirect) + "&code_challenge=" + pkce.challenge +
           "&code_challenge_method=S256&state=" + pkce.state;
}

std::string authorizationUrl(std::string_view webSite, std::string_view redirect,
                             const PkceValues& pkce) {
    return std::string(webSite) + "/oauth/authorize?" + authorizationQuery(redirect, pkce);
}

}  // namespace launcher
