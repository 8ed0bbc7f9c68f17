// The stand-in account service's sign-in road, tokens, state and shutdown, through the real
// program on 127.0.0.1.
#include <gtest/gtest.h>

#include "support/service_process.h"
#include "support/temp_dir.h"

namespace launcher::testing {
namespace {

class AccountServiceOAuth : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(service.start({"--state", (dir / "state").string()})); }

    TempDir dir;
    ServiceProcess service;
};

TEST_F(AccountServiceOAuth, BrowserSignInGivesTokensThatWork) {
    service.admin("POST", "/admin/accounts", {{"name", "Alex_1"}, {"password", "correct horse"}});
    const Pkce pkce = makePkce();
    const httplib::Params fields = authorizeFields(pkce);

    // The page a browser gets offers Allow and Deny and carries the request on.
    const auto page = service.client().Get(
        ("/oauth/authorize?" + httplib::detail::params_to_query_str(fields)).c_str());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find(">Allow</button>"), std::string::npos);
    EXPECT_NE(page->body.find(">Deny</button>"), std::string::npos);
    EXPECT_NE(page->body.find(pkce.challenge), std::string::npos);

    const auto allowed = submitAuthorize(service, fields, "Alex_1", "correct horse");
    ASSERT_TRUE(allowed);
    ASSERT_EQ(allowed->status, 303);
    const std::string location = allowed->get_header_value("Location");
    EXPECT_TRUE(location.starts_with(std::string(kRedirectUri) + "?code="));
    EXPECT_EQ(queryParam(location, "state"), "st4te");

    const auto reply = exchange(service, queryParam(location, "code"), pkce.verifier);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->status, 200) << reply->body;
    const auto tokens = nlohmann::json::parse(reply->body);
    EXPECT_EQ(tokens["account"]["name"], "Alex_1");
    EXPECT_EQ(tokens["expires_in"], 3600);
    const std::string access = tokens["access_token"];
    EXPECT_GE(access.size(), 43u);

    const auto account = service.client().Get("/v1/account", bearer(access));
    ASSERT_TRUE(account);
    EXPECT_EQ(account->status, 200);
    EXPECT_EQ(nlohmann::json::parse(account->body)["skin"], nullptr);
}

TEST_F(AccountServiceOAuth, CodeExchangeRefusals) {
    service.admin("POST", "/admin/accounts", {{"name", "Bo_b"}, {"password", "correct horse"}});
    auto newCode = [&](const Pkce& pkce) {
        const auto r = submitAuthorize(service, authorizeFields(pkce), "Bo_b", "correct horse");
        return r ? queryParam(r->get_header_value("Location"), "code") : std::string();
    };
    auto expectInvalidGrant = [](const httplib::Result& r, const char* what) {
        ASSERT_TRUE(r) << what;
        EXPECT_EQ(r->status, 400) << what;
        const auto body = nlohmann::json::parse(r->body, nullptr, false);
        EXPECT_EQ(body["error"], "invalid_grant") << what;
        // The launcher words an invalid_grant itself when no message comes.
        EXPECT_FALSE(body.contains("message")) << what;
    };

    const Pkce pkce = makePkce();
    expectInvalidGrant(exchange(service, newCode(pkce), makePkce().verifier), "wrong verifier");

    const std::string code = newCode(pkce);
    // A wrong verifier uses the code up as well.
    expectInvalidGrant(exchange(service, code, pkce.verifier + "x"), "verifier of 44 characters");
    expectInvalidGrant(exchange(service, code, pkce.verifier), "code after a failed try");

    const std::string other = newCode(pkce);
    expectInvalidGrant(exchange(service, other, pkce.verifier, "http://127.0.0.1:5556/callback"),
                       "other redirect_uri");

    const std::string reused = newCode(pkce);
    const auto first = exchange(service, reused, pkce.verifier);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->status, 200);
    expectInvalidGrant(exchange(service, reused, pkce.verifier), "reused code");
    // A replayed code ends the login it gave.
    const std::string access = nlohmann::json::parse(first->body)["access_token"];
    EXPECT_EQ(service.client().Get("/v1/account", bearer(access))->status, 401);

    const std::string late = newCode(pkce);
    service.admin("POST", "/admin/clock", {{"advance", 61}});
    expectInvalidGrant(exchange(service, late, pkce.verifier), "expired code");
    expectInvalidGrant(exchange(service, "made-up", pkce.verifier), "unknown code");
}

TEST_F(AccountServiceOAuth, AuthorizeChecksTheRequest) {
    service.admin("POST", "/admin/accounts", {{"name", "Cleo"}, {"password", "correct horse"}});
    const Pkce pkce = makePkce();
    struct Case {
        const char* field;
        const char* value;
        int status;         // 400: an error page, no redirect; 303: redirected with an error
        const char* error;  // the "error" of the redirect
    };
    const Case cases[] = {
        {"client_id", "someone-else", 400, ""},
        {"redirect_uri", "http://example.com:5555/callback", 400, ""},
        {"redirect_uri", "https://127.0.0.1:5555/callback", 400, ""},
        {"redirect_uri", "http://localhost:5555/callback", 400, ""},
        {"redirect_uri", "http://127.0.0.1.example.com:5555/callback", 400, ""},
        {"redirect_uri", "http://127.0.0.1/callback", 400, ""},
        {"redirect_uri", "http://127.0.0.1:5555@example.com/callback", 400, ""},
        {"response_type", "token", 303, "unsupported_response_type"},
        {"code_challenge_method", "plain", 303, "invalid_request"},
        {"code_challenge", "short", 303, "invalid_request"},
    };
    for (const Case& c : cases) {
        httplib::Params fields = authorizeFields(pkce);
        fields.erase(c.field);
        fields.emplace(c.field, c.value);
        for (const bool post : {false, true}) {
            const auto r = post
                               ? submitAuthorize(service, fields, "Cleo", "correct horse")
                               : service.client().Get(("/oauth/authorize?" +
                                                       httplib::detail::params_to_query_str(fields))
                                                          .c_str());
            ASSERT_TRUE(r) << c.field << "=" << c.value;
            EXPECT_EQ(r->status, c.status) << c.field << "=" << c.value << (post ? " (form)" : "");
            const std::string location = r->get_header_value("Location");
            EXPECT_EQ(queryParam(location, "code"), "") << c.field << "=" << c.value;
            if (c.status == 303) {
                EXPECT_EQ(queryParam(location, "error"), c.error) << c.field;
                EXPECT_TRUE(location.starts_with(kRedirectUri)) << location;
            }
        }
    }

    const auto denied = submitAuthorize(service, authorizeFields(pkce), "", "", "deny");
    ASSERT_TRUE(denied);
    EXPECT_EQ(denied->status, 303);
    EXPECT_EQ(queryParam(denied->get_header_value("Location"), "error"), "access_denied");
    EXPECT_EQ(queryParam(denied->get_header_value("Location"), "state"), "st4te");

    const auto wrong = submitAuthorize(service, authorizeFields(pkce), "Cleo", "wrong password");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 401);
    EXPECT_FALSE(wrong->has_header("Location"));
}

TEST_F(AccountServiceOAuth, RefreshRotatesAndAnOldTokenEndsTheLogin) {
    const auto tokens = signIn(service, "Dana");
    ASSERT_TRUE(tokens.is_object());
    auto refresh = [&](const std::string& token) {
        return service.client().Post("/v1/auth/refresh",
                                     nlohmann::json{{"refresh_token", token}}.dump(),
                                     "application/json");
    };
    const auto second = refresh(tokens["refresh_token"]);
    ASSERT_TRUE(second);
    ASSERT_EQ(second->status, 200);
    const auto rotated = nlohmann::json::parse(second->body);
    EXPECT_NE(rotated["refresh_token"], tokens["refresh_token"]);
    EXPECT_EQ(rotated["account"]["id"], tokens["account"]["id"]);
    // The earlier access token stays good until it expires.
    EXPECT_EQ(service.client().Get("/v1/account", bearer(tokens["access_token"]))->status, 200);

    const auto old = refresh(tokens["refresh_token"]);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->status, 400);
    EXPECT_EQ(nlohmann::json::parse(old->body)["error"], "invalid_grant");
    // Showing a rotated token again ends the whole login, the newest token with it.
    EXPECT_EQ(refresh(rotated["refresh_token"])->status, 400);
    EXPECT_EQ(service.client().Get("/v1/account", bearer(rotated["access_token"]))->status, 401);
}

TEST_F(AccountServiceOAuth, BearerTokensExpireAndLogoutEndsTheLogin) {
    const auto tokens = signIn(service, "Eve");
    ASSERT_TRUE(tokens.is_object());
    service.admin("POST", "/admin/clock", {{"advance", 3601}});
    const auto expired = service.client().Get("/v1/account", bearer(tokens["access_token"]));
    ASSERT_TRUE(expired);
    EXPECT_EQ(expired->status, 401);
    EXPECT_EQ(nlohmann::json::parse(expired->body)["error"], "invalid_token");
    EXPECT_EQ(service.client().Get("/v1/account")->status, 401);

    // Signing out with an expired access token still ends the login.
    const auto out = service.client().Post(
        "/v1/auth/logout", bearer(tokens["access_token"]),
        nlohmann::json{{"refresh_token", tokens["refresh_token"]}}.dump(), "application/json");
    ASSERT_TRUE(out);
    EXPECT_EQ(out->status, 200);
    const auto refresh = service.client().Post(
        "/v1/auth/refresh", nlohmann::json{{"refresh_token", tokens["refresh_token"]}}.dump(),
        "application/json");
    EXPECT_EQ(refresh->status, 400);
}

TEST_F(AccountServiceOAuth, StateSurvivesARestartAndSigtermEndsCleanly) {
    const auto tokens = signIn(service, "Finn");
    ASSERT_TRUE(tokens.is_object());
    EXPECT_EQ(service.stop(SIGTERM), 0);

    ServiceProcess again;
    ASSERT_TRUE(again.start({"--state", (dir / "state").string()}));
    EXPECT_EQ(again.client().Get("/v1/account", bearer(tokens["access_token"]))->status, 200);
    const auto refreshed = again.client().Post(
        "/v1/auth/refresh", nlohmann::json{{"refresh_token", tokens["refresh_token"]}}.dump(),
        "application/json");
    ASSERT_TRUE(refreshed);
    EXPECT_EQ(refreshed->status, 200);
    // The password still signs in, and the state file keeps no token in the clear.
    EXPECT_TRUE(signIn(again, "Finn").is_object());
    const std::string state = readFile(dir / "state" / "account-service-state.json");
    EXPECT_EQ(state.find(tokens["refresh_token"].get<std::string>()), std::string::npos);
    EXPECT_EQ(state.find("correct horse"), std::string::npos);
    EXPECT_EQ(again.stop(SIGINT), 0);
}

TEST_F(AccountServiceOAuth, AutoApproveAndCommandLineRules) {
    ServiceProcess automatic;
    ASSERT_TRUE(automatic.start({"--auto-approve", "Gale", "--misbehave",
                                 R"({"path":"/v1/news","status":503,"times":1})"}));
    EXPECT_EQ(automatic.client().Get("/v1/news")->status, 503);
    EXPECT_EQ(automatic.client().Get("/v1/news")->status, 200);
    const Pkce pkce = makePkce();
    const auto r = automatic.client().Get(
        ("/oauth/authorize?" + httplib::detail::params_to_query_str(authorizeFields(pkce)))
            .c_str());
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 303);
    const auto reply =
        exchange(automatic, queryParam(r->get_header_value("Location"), "code"), pkce.verifier);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->status, 200);
    EXPECT_EQ(nlohmann::json::parse(reply->body)["account"]["name"], "Gale");
}

}  // namespace
}  // namespace launcher::testing
