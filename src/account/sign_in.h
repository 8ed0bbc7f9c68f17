// The pieces of the browser sign-in that need no application: where the sign-in pages live, the
// loopback redirect address, fresh PKCE values and the authorization address. Pure functions
// (makePkceValues draws secure random bytes), any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace launcher {

inline constexpr const char* kOAuthClientId = "brickwald-launcher";

struct PkceValues {
    std::string verifier;   // 43 characters: 32 random bytes, base64url
    std::string challenge;  // 43 characters: SHA-256 of the verifier, base64url
    std::string state;      // 22 characters: 16 random bytes, base64url
};

PkceValues makePkceValues();

// The web site that serves the sign-in pages for an account server base address: the base
// without trailing "/", and without "api." when its host begins with that.
std::string webSiteBase(std::string_view base);

// "http://127.0.0.1:" + port + "/callback".
std::string redirectUri(std::uint16_t port);

// The authorization page's query, which its form also posts: the response type, the client, the
// redirect address, the PKCE challenge and the state.
std::string authorizationQuery(std::string_view redirect, const PkceValues& pkce);

// The page the browser opens to sign in: the web site's authorization page with that query.
std::string authorizationUrl(std::string_view webSite, std::string_view redirect,
                             const PkceValues& pkce);

}  // namespace launcher
