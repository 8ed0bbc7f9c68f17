// The browser sign-in against the real stand-in service: the launcher's listener, authorization
// URL and code exchange on one side, the service's pages and token endpoint on the other.
#include <gtest/gtest.h>

#include <chrono>

#include "support/browser_sign_in.h"
#include "support/service_runner.h"
#include "support/temp_dir.h"

namespace launcher::testing {
namespace {

// The replay check and the refusal table both compare this whole sentence with userMessage, so a
// change to the launcher's wording has to be repeated here.
constexpr const char* kExpiredCodeText =
    "The login didn't go through (it may have taken too long). Try again.";

// Whole seconds since the epoch, the unit in which the first test compares
// AccountTokens::expiresAt.
std::int64_t unixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// An empty string passes too, so the caller checks the length separately.
bool isLowerHex(const std::string& text) {
    return text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Gives each test its own service process and state folder. Members are destroyed in reverse
// order, so the service goes before the folder that holds its state.
class BrowserSignIn : public ::testing::Test {
protected:
    void SetUp() override {
        BRICKWALD_SKIP_WITHOUT_SERVICE();
        // The service takes a free port because of the 0, which is why the tests ask
        // service.baseUrl() for the address. A visit that only opens the URL signs in as
        // Ada_Brick; the form test needs the second account made below.
        ASSERT_TRUE(service.start(
            {"--port", "0", "--state", (dir / "state").string(), "--auto-approve", "Ada_Brick"}));
        // An account that signs in with a password on the form.
        ASSERT_FALSE(service
                         .admin(*http, "POST", "/admin/accounts",
                                {{"name", "Bo_Builder"}, {"password", "correct horse"}})
                         .is_null());
    }

    TempDir dir;
    ServiceRunner service;
    std::unique_ptr<Http> http = makeHttp("brickwald-launcher/test");
    // Every call builds a new client around the shared http, so no login is carried from one call
    // to the next and tokens have to be passed explicitly.
    AccountClient api() { return AccountClient(*http, service.baseUrl()); }
};

TEST_F(BrowserSignIn, AuthorizationUrlComesBackToTheListenerAndTheCodeGivesTokens) {
    const BrowserVisit visit = visitSignIn(
        service.baseUrl(), [&](const BrowserVisit& v) { return openInBrowser(*http, v); });
    ASSERT_TRUE(visit.listened);
    // 43 is the shortest verifier PKCE allows. It is also the length of a SHA-256 challenge: 32
    // bytes are 256 bits, at six bits a character 43 characters without padding.
    EXPECT_EQ(visit.pkce.verifier.size(), 43u);
    EXPECT_EQ(visit.pkce.challenge.size(), 43u);
    EXPECT_EQ(visit.pkce.state.size(), 22u);
    // The redirect URI travels escaped inside the authorization URL.
    EXPECT_NE(visit.url.find("redirect_uri=http%3A%2F%2F127.0.0.1%3A"), std::string::npos);

    // Fatal, because the exchange below has no code to send if the listener got no answer.
    ASSERT_TRUE(visit.callback.answered);
    EXPECT_FALSE(visit.callback.code.empty());
    EXPECT_EQ(visit.callback.error, "");
    // The listener sent the browser on to the service's done page.
    EXPECT_EQ(visit.page.status, 200) << visit.page.error;
    EXPECT_NE(visit.page.body.find("The launcher has your login"), std::string::npos);

    AccountTokens tokens;
    // Read before the exchange, so that expiresAt can be held between two clock readings. With
    // 1000 before and 1002 after, 4600 to 4602 passes; an exact comparison would fail whenever a
    // second ticks over in between.
    const std::int64_t before = unixNow();
    const ApiError exchanged =
        api().exchangeCode(visit.callback.code, visit.pkce.verifier, visit.redirectUri, tokens);
    ASSERT_EQ(exchanged.kind, ApiErrorKind::Ok) << userMessage(exchanged);
    EXPECT_EQ(tokens.accountName, "Ada_Brick");
    EXPECT_EQ(tokens.accountId.size(), 32u);
    EXPECT_TRUE(isLowerHex(tokens.accountId));
    EXPECT_FALSE(tokens.accessToken.empty());
    EXPECT_FALSE(tokens.refreshToken.empty());
    EXPECT_GE(tokens.expiresAt, before + 3600);
    EXPECT_LE(tokens.expiresAt, unixNow() + 3600);

    SkinInfo skin;
    EXPECT_EQ(api().getAccount(tokens.accessToken, skin).kind, ApiErrorKind::Ok);
    // Nothing has given this account a skin, so a successful answer carries an empty id.
    EXPECT_EQ(skin.id, "");

    // A code is good once; the second exchange gets the launcher's own sentence, and the login
    // the code gave is over.
    AccountTokens again;
    // Code, verifier and redirect URI are the ones that worked before, so only the reuse can cause
    // the refusal.
    const ApiError replayed =
        api().exchangeCode(visit.callback.code, visit.pkce.verifier, visit.redirectUri, again);
    EXPECT_EQ(replayed.kind, ApiErrorKind::Other);
    EXPECT_EQ(replayed.status, 400);
    EXPECT_EQ(replayed.code, "invalid_grant");
    EXPECT_EQ(userMessage(replayed), kExpiredCodeText);
    // This refreshes the tokens of the first, successful exchange, not the empty ones in again:
    // replaying the code has ended a login that was good until then.
    EXPECT_EQ(api().refreshTokens(tokens).kind, ApiErrorKind::LoginExpired);
}

TEST_F(BrowserSignIn, FormAllowAndDenyReachTheListener) {
    const BrowserVisit allowed = visitSignIn(service.baseUrl(), [&](const BrowserVisit& v) {
        return submitForm(*http, service.baseUrl(), v, "Bo_Builder", "correct horse", "allow");
    });
    ASSERT_TRUE(allowed.callback.answered);
    ASSERT_FALSE(allowed.callback.code.empty());
    AccountTokens tokens;
    const ApiError exchanged = api().exchangeCode(allowed.callback.code, allowed.pkce.verifier,
                                                  allowed.redirectUri, tokens);
    ASSERT_EQ(exchanged.kind, ApiErrorKind::Ok) << userMessage(exchanged);
    EXPECT_EQ(tokens.accountName, "Bo_Builder");

    // The refusal is sent without a password, and the listener still gets its answer: an error in
    // place of a code, and a different final page for the browser.
    const BrowserVisit denied = visitSignIn(service.baseUrl(), [&](const BrowserVisit& v) {
        return submitForm(*http, service.baseUrl(), v, "Bo_Builder", "", "deny");
    });
    ASSERT_TRUE(denied.callback.answered);
    EXPECT_EQ(denied.callback.code, "");
    EXPECT_EQ(denied.callback.error, "access_denied");
    EXPECT_EQ(denied.page.status, 200);
    EXPECT_NE(denied.page.body.find("Sign-in not finished"), std::string::npos);
}

// Each case spoils one thing and signs in anew, so a refusal cannot come from a code that an
// earlier case used up.
TEST_F(BrowserSignIn, ExchangeRefusalsReadAsTheLaunchersMessage) {
    // The code must come with its own verifier and redirect URI, and in time.
    struct Case {
        const char* what;
        bool otherVerifier;
        bool otherRedirect;
        // Seconds by which the service's clock is moved between sign-in and exchange; 0 leaves it
        // alone.
        std::int64_t wait;
    };
    const Case cases[] = {{"wrong verifier", true, false, 0},
                          {"other redirect URI", false, true, 0},
                          {"code expired", false, false, 61}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BrowserVisit visit = visitSignIn(
            service.baseUrl(), [&](const BrowserVisit& v) { return openInBrowser(*http, v); });
        ASSERT_TRUE(visit.callback.answered);
        if (c.wait > 0) {
            // Moving the service's own clock makes the code too old without the test sleeping for
            // 61 seconds.
            ASSERT_TRUE(service.advanceClock(*http, c.wait));
        }
        // The other verifier is freshly generated and well formed, so it is refused for not
        // matching this sign-in and not for its shape.
        const std::string verifier =
            c.otherVerifier ? makePkceValues().verifier : visit.pkce.verifier;
        const std::string redirect = c.otherRedirect ? redirectUri(1) : visit.redirectUri;
        AccountTokens tokens;
        const ApiError error = api().exchangeCode(visit.callback.code, verifier, redirect, tokens);
        EXPECT_EQ(error.kind, ApiErrorKind::Other);
        EXPECT_EQ(error.code, "invalid_grant");
        EXPECT_EQ(userMessage(error), kExpiredCodeText);
        // A refused exchange must leave the caller's tokens unfilled.
        EXPECT_TRUE(tokens.accessToken.empty());
    }
}

}  // namespace
}  // namespace launcher::testing
