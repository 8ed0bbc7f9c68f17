// The sign-in's pure pieces: the web site of an account server, the redirect address, the PKCE
// values and the authorization address.
#include "account/sign_in.h"

#include <gtest/gtest.h>

#include <string>

#include "crypto/crypto.h"
#include "crypto/encoding.h"

namespace launcher {
namespace {

// One leading "api." of the host is dropped, in either case, and all slashes at the end. Port,
// path and the case of the rest stay, and an "api." in the path is left alone.
TEST(SignIn, WebSiteBase) {
    const struct {
        const char* base;
        const char* site;
    } cases[] = {
        {"https://api.brickwald.example", "https://brickwald.example"},
        {"https://api.brickwald.example/", "https://brickwald.example"},
        {"https://API.Brickwald.example//", "https://Brickwald.example"},
        {"https://api.brickwald.example:8443/v2", "https://brickwald.example:8443/v2"},
        {"https://accounts.brickwald.example", "https://accounts.brickwald.example"},
        {"https://brickwald.example/api.", "https://brickwald.example/api."},
        {"http://127.0.0.1:47615", "http://127.0.0.1:47615"},
        {"not a url/", "not a url"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(webSiteBase(c.base), c.site) << c.base;
}

TEST(SignIn, PkceValuesAndTheAuthorizationAddress) {
    const PkceValues a = makePkceValues();
    const PkceValues b = makePkceValues();
    // Unpadded base64url carries 6 bits a character: 43 characters hold 32 bytes, the size of a
    // SHA-256 digest, and 22 hold 16.
    EXPECT_EQ(a.verifier.size(), 43u);
    EXPECT_EQ(a.challenge.size(), 43u);
    EXPECT_EQ(a.state.size(), 22u);
    EXPECT_NE(a.verifier, b.verifier);
    EXPECT_NE(a.state, b.state);
    // The hash is taken over the verifier's 43 characters as text, not over the bytes they encode.
    const Sha256Digest digest = sha256(a.verifier);
    EXPECT_EQ(a.challenge, base64UrlEncode(Bytes(digest.data(), digest.size())));

    EXPECT_EQ(redirectUri(5555), "http://127.0.0.1:5555/callback");
    // The redirect address is percent-encoded, as it holds colons and slashes; the challenge and
    // state go in as they are, since base64url needs no escaping.
    EXPECT_EQ(authorizationUrl("https://brickwald.example", redirectUri(5555), a),
              "https://brickwald.example/oauth/authorize?response_type=code&client_id="
              "brickwald-launcher&redirect_uri=http%3A%2F%2F127.0.0.1%3A5555%2Fcallback"
              "&code_challenge=" +
                  a.challenge + "&code_challenge_method=S256&state=" + a.state);
}

}  // namespace
}  // namespace launcher
