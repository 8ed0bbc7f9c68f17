// AccountClient against a scripted account service on 127.0.0.1.
#include "account/account_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <nlohmann/json.hpp>

#include "account/skin.h"
#include "certificate_bytes.h"
#include "support/local_server.h"

namespace launcher {
namespace {

// Drives an AccountClient over real HTTP against a local server whose reply the test sets, then
// checks both what the client made of the reply and what it had sent. A test calls answer(), makes
// a client call and reads seen(). The reply stays in force until the next answer(), while seen()
// holds only the latest request and must be read before another is made. Requests are handled on a
// different thread from the test's, so the reply and the record share a mutex. Many cases are
// refused replies, checked by error kind, by the message for the user and by outputs that must
// stay unchanged.
struct Seen {
    std::string method;
    std::string target;  // path and query
    std::string body;
    httplib::Headers headers;
};

// Answers every request with the reply set for it and remembers the last request.
class ScriptedService {
public:
    ScriptedService() {
        auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex_);
            std::string target = req.path;
            // httplib's req.path is percent-decoded and has no query, while req.target is as it
            // was sent. Taking the target for queries lets a test see the encoding, as in
            // "channel=snap%20shot".
            if (!req.params.empty()) target = req.target;
            seen_ = {req.method, target, req.body, req.headers};
            res.status = status_;
            res.set_content(body_, "application/json");
        };
        httplib::Server& s = server_.server();
        // ".*" matches any path, so a request to a wrong address is still answered and recorded,
        // and the test shows the wrong target instead of a 404. The routes are set before the
        // server starts.
        s.Get(".*", handler);
        s.Post(".*", handler);
        s.Put(".*", handler);
        s.Delete(".*", handler);
        started_ = server_.start();
    }
    bool started() const { return started_; }
    std::string base() const { return server_.url(""); }
    void answer(int status, std::string body) {
        std::lock_guard<std::mutex> lock(mutex_);
        status_ = status;
        body_ = std::move(body);
    }
    // Gives a copy made under the lock, so the test can read it while the server goes on working.
    Seen seen() {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

private:
    testing::LocalServer server_;
    std::mutex mutex_;
    int status_ = 200;
    std::string body_ = "{}";
    Seen seen_;
    bool started_ = false;
};

// Wall-clock seconds since 1970, the same scale as expiresAt, which the tests compare with it.
std::int64_t now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string header(const Seen& seen, const char* name) {
    auto it = seen.headers.find(name);
    return it == seen.headers.end() ? "<none>" : it->second;
}

class AccountClientTest : public ::testing::Test {
protected:
    // The service starts in its own constructor, because the client below needs its address before
    // SetUp runs. A failed start can be reported only here.
    void SetUp() override { ASSERT_TRUE(service.started()); }
    ScriptedService service;
    std::unique_ptr<Http> http = makeHttp("Brickwald-Launcher/test");
    // Built from the two members above, so it has to stay below them: members are initialised in
    // the order of declaration.
    AccountClient client{*http, service.base()};
};

TEST_F(AccountClientTest, ExchangeCodeSendsTheGrantAndReadsTheTokens) {
    service.answer(200, R"({"access_token":"at","refresh_token":"rt","expires_in":5,
        "account":{"id":"acc-1","name":"Ann\u0007 with a name longer than thirty-two bytes"}})");
    AccountTokens tokens;
    // Together with the now() after the call this brackets the moment the client read the clock,
    // so the check holds even if a second passes in between.
    const std::int64_t before = now();
    ApiError error =
        client.exchangeCode("the code", "verifier", "http://127.0.0.1:5/callback", tokens);
    ASSERT_EQ(error.kind, ApiErrorKind::Ok) << userMessage(error);
    EXPECT_EQ(tokens.accessToken, "at");
    EXPECT_EQ(tokens.refreshToken, "rt");
    EXPECT_EQ(tokens.accountId, "acc-1");
    // The control character is dropped first and the name then cut to 32 bytes: "Ann with a name
    // longer than " takes 28, which leaves 4 for "thir". Cutting first would leave only "thi".
    EXPECT_EQ(tokens.accountName, "Ann with a name longer than thir");
    // The reply said 5 seconds, but a lifetime this short is raised to 30.
    EXPECT_GE(tokens.expiresAt, before + 30);
    EXPECT_LE(tokens.expiresAt, now() + 30);

    Seen seen = service.seen();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.target, "/v1/oauth/token");
    EXPECT_EQ(header(seen, "Content-Type"), "application/json");
    EXPECT_EQ(header(seen, "Accept"), "application/json");
    // There is no access token yet at this point of the login, so no Authorization header may be
    // sent.
    EXPECT_EQ(header(seen, "Authorization"), "<none>");
    // Compared as text, so the order of the keys counts too. The device name depends on the
    // machine and is therefore asked for at run time.
    EXPECT_EQ(seen.body, R"({"client_id":"brickwald-launcher","code":"the code",)"
                         R"("code_verifier":"verifier","device":")" +
                             deviceName() +
                             R"(","grant_type":"authorization_code",)"
                             R"("redirect_uri":"http://127.0.0.1:5/callback"})");
}

TEST_F(AccountClientTest, TokenRepliesThatAreNotUnderstood) {
    // In turn: no account, an empty access token, an empty account name, an id that is not text, a
    // refresh token that is a number, an array instead of an object, and an empty body.
    const char* bodies[] = {
        R"({"access_token":"at","refresh_token":"rt"})",
        R"({"access_token":"","refresh_token":"rt","account":{"name":"A"}})",
        R"({"access_token":"at","refresh_token":"rt","account":{"name":""}})",
        R"({"access_token":"at","refresh_token":"rt","account":{"name":"A","id":5}})",
        R"({"access_token":"at","refresh_token":7,"account":{"name":"A"}})",
        R"(["at"])",
        "",
    };
    for (const char* body : bodies) {
        service.answer(200, body);
        AccountTokens tokens;
        ApiError error = client.exchangeCode("c", "v", "r", tokens);
        EXPECT_EQ(error.kind, ApiErrorKind::Other) << body;
        EXPECT_EQ(userMessage(error), "The login reply was not understood");
        // `tokens` is new in each round, so this shows that a refused reply leaves no access token
        // behind, even when the reply held a usable one.
        EXPECT_EQ(tokens.accessToken, "");
    }
    // A grant the service turns down has its own message, which asks the user to try again, unlike
    // a 200 reply that can't be read.
    service.answer(400, R"({"error":"invalid_grant"})");
    AccountTokens tokens;
    EXPECT_EQ(userMessage(client.exchangeCode("c", "v", "r", tokens)),
              "The login didn't go through (it may have taken too long). Try again.");
}

TEST_F(AccountClientTest, RefreshReplacesTheTokensOrEndsTheLogin) {
    AccountTokens tokens{"old-at", "old-rt", "id", "Name", 1};
    service.answer(200, R"({"access_token":"at2","refresh_token":"rt2","expires_in":1e7,
        "account":{"name":"Bea"}})");
    ASSERT_EQ(client.refreshTokens(tokens).kind, ApiErrorKind::Ok);
    EXPECT_EQ(service.seen().body, R"({"refresh_token":"old-rt"})");
    EXPECT_EQ(tokens.accessToken, "at2");
    // The earlier id "id" is not carried over when the reply has none: a good reply replaces the
    // whole record.
    EXPECT_EQ(tokens.accountId, "");
    EXPECT_EQ(tokens.accountName, "Bea");
    // 1e7 seconds, about 115 days, is cut to 604800, which is 7 days of 86400 seconds. The 5
    // seconds allow for time spent since the call.
    EXPECT_GE(tokens.expiresAt, now() + 604800 - 5);
    EXPECT_LE(tokens.expiresAt, now() + 604800);

    const AccountTokens kept = tokens;
    // For a refresh, 403 means that the login has ended. For the skin upload further down the same
    // status is an ordinary error.
    service.answer(403, R"({"error":"forbidden"})");
    EXPECT_EQ(client.refreshTokens(tokens).kind, ApiErrorKind::LoginExpired);
    service.answer(200, R"({"access_token":"x"})");
    EXPECT_EQ(userMessage(client.refreshTokens(tokens)), "The refresh reply was not understood");
    // Checked once for both failures: neither the 403 nor the 200 reply without a refresh token
    // may touch the stored tokens.
    EXPECT_EQ(tokens.accessToken, kept.accessToken);
    EXPECT_EQ(tokens.refreshToken, kept.refreshToken);
}

TEST_F(AccountClientTest, CertificateMustNameTheKeyAndFormatAsked) {
    testing::CertificateParts parts;
    // 32 bytes of 0x11 are 64 times the digit 1 in hex, which is how the expected request bodies
    // can be written so briefly.
    parts.key.fill(0x11);
    parts.version = 2;
    const std::string good = testing::certificateText(parts);
    auto replyWith = [](const std::string& text) { return R"({"certificate":")" + text + "\"}"; };

    std::string certificate;
    service.answer(200, replyWith(good));
    ApiError error = client.requestCertificate("tok", parts.key, 2, certificate);
    ASSERT_EQ(error.kind, ApiErrorKind::Ok) << userMessage(error);
    EXPECT_EQ(certificate, good);
    Seen seen = service.seen();
    EXPECT_EQ(seen.target, "/v1/session/certificate");
    EXPECT_EQ(header(seen, "Authorization"), "Bearer tok");
    EXPECT_EQ(seen.body, R"({"identity_key":")" + std::string(64, '1') + R"(","version":2})");

    std::array<std::uint8_t, 32> otherKey{};
    otherKey.fill(0x22);
    // Same key as before and only another format, so a refusal of this certificate can come from
    // nothing but the version.
    testing::CertificateParts v1 = parts;
    v1.version = 1;
    // Each case asks for `key` and `version` and is answered with `body`: a certificate for a
    // different key, format 1 when 2 was asked, format 2 when 3 was asked, text that is no
    // certificate, and a number. An older format is refused just like a newer one.
    struct Refused {
        std::string body;
        std::array<std::uint8_t, 32> key;
        int version;
    } refused[] = {
        {replyWith(good), otherKey, 2},
        {replyWith(testing::certificateText(v1)), parts.key, 2},
        {replyWith(good), parts.key, 3},
        {replyWith("bm90IGEgY2VydA=="), parts.key, 2},
        {R"({"certificate":5})", parts.key, 2},
    };
    for (const Refused& r : refused) {
        // The good certificate from above would still be in here and make the check for an empty
        // result fail.
        certificate.clear();
        service.answer(200, r.body);
        EXPECT_EQ(userMessage(client.requestCertificate("tok", r.key, r.version, certificate)),
                  "The certificate reply was not understood");
        EXPECT_EQ(certificate, "");
    }

    // Format 1 (or below) is asked without a "version" key and must come back as format 1.
    service.answer(200, replyWith(testing::certificateText(v1)));
    EXPECT_EQ(client.requestCertificate("tok", parts.key, 0, certificate).kind, ApiErrorKind::Ok);
    EXPECT_EQ(service.seen().body, R"({"identity_key":")" + std::string(64, '1') + "\"}");
}

TEST_F(AccountClientTest, SocialToken) {
    std::string token;
    std::int64_t expiresAt = 0;
    // The fraction of expires_at is cut off, not rounded: 1700000000.9 becomes 1700000000. The
    // token shows that "-", "_" and "=" are accepted.
    service.answer(200, R"({"token":"abcDEF0123-_=xyzw","expires_at":1700000000.9})");
    ASSERT_EQ(client.requestSocialToken("tok", token, expiresAt).kind, ApiErrorKind::Ok);
    EXPECT_EQ(token, "abcDEF0123-_=xyzw");
    EXPECT_EQ(expiresAt, 1700000000);
    EXPECT_EQ(service.seen().body, "{}");

    // A token of 15 characters is too short, one of 17 holds a "+", and the last reply has no
    // expires_at.
    for (const char* body :
         {R"({"token":"abcdefghijklmno","expires_at":1})",
          R"({"token":"abcdefghijklmno+p","expires_at":1})", R"({"token":"abcdefghijklmnop"})"}) {
        service.answer(200, body);
        EXPECT_EQ(userMessage(client.requestSocialToken("tok", token, expiresAt)),
                  "The social login reply was not understood")
            << body;
    }
}

TEST_F(AccountClientTest, AccountSkin) {
    const std::string id(64, 'c');
    // Starts with values unlike the expected ones, so the checks prove that a null skin clears
    // both fields.
    SkinInfo skin{"x", true};
    service.answer(200, R"({"skin":null})");
    ASSERT_EQ(client.getAccount("tok", skin).kind, ApiErrorKind::Ok);
    EXPECT_EQ(skin.id, "");
    EXPECT_FALSE(skin.slim);
    EXPECT_EQ(service.seen().method, "GET");
    EXPECT_EQ(header(service.seen(), "Content-Type"), "<none>");

    service.answer(200, R"({"skin":{"id":")" + id + R"(","model":"slim"}})");
    ASSERT_EQ(client.getAccount("tok", skin).kind, ApiErrorKind::Ok);
    EXPECT_EQ(skin.id, id);
    EXPECT_TRUE(skin.slim);

    // An id in capital letters, a model that is not known, no "skin" key, and a skin that is not
    // an object. A null skin means none is worn, but a missing key is an error. The std::string
    // around the last two gives the braced list a single type, which the loop needs.
    for (std::string body : {R"({"skin":{"id":")" + std::string(64, 'C') + R"(","model":"slim"}})",
                             R"({"skin":{"id":")" + id + R"(","model":"wide"}})",
                             std::string(R"({"other":1})"), std::string(R"({"skin":"abc"})")}) {
        service.answer(200, body);
        EXPECT_EQ(userMessage(client.getAccount("tok", skin)), "The skin reply was not understood");
    }
}

TEST_F(AccountClientTest, Capes) {
    const std::string a(64, 'a');
    const std::string b(64, 'b');
    // The first cape has a name of 70 characters and a frame count sent as text; the second has
    // only the id and name.
    nlohmann::json reply = {
        {"capes",
         {{{"id", a}, {"name", std::string(70, 'N')}, {"scale", 2}, {"frames", "3"}},
          {{"id", b}, {"name", "Second"}}}},
        {"wearing", b}};
    service.answer(200, reply.dump());
    std::vector<CapeInfo> capes;
    std::string wearing;
    ASSERT_EQ(client.getCapes("tok", capes, wearing).kind, ApiErrorKind::Ok);
    ASSERT_EQ(capes.size(), 2u);
    EXPECT_EQ(capes[0].name, std::string(64, 'N'));
    EXPECT_EQ(capes[0].scale, 2);
    // "3" is text and not a number, so the count falls back to 1 instead of the whole reply being
    // refused. The name is treated as mildly: it is cut from 70 to 64.
    EXPECT_EQ(capes[0].frames, 1);
    EXPECT_EQ(capes[1].id, b);
    EXPECT_EQ(wearing, b);

    nlohmann::json many = {{"capes", nlohmann::json::array()}, {"wearing", nullptr}};
    // The entries themselves are well formed; 1001 of them are too many, and the list is refused
    // rather than shortened.
    for (int i = 0; i < 1001; ++i)
        many["capes"].push_back({{"id", a}, {"name", "c"}});
    // This and the next two replies each differ from the accepted one in a single place, so that
    // place must be the cause of the refusal.
    nlohmann::json emptyName = reply;
    emptyName["capes"][1]["name"] = "";
    nlohmann::json badWearing = reply;
    badWearing["wearing"] = "zz";
    nlohmann::json noWearing = reply;
    noWearing.erase("wearing");
    for (const nlohmann::json& body : {many, emptyName, badWearing, noWearing}) {
        service.answer(200, body.dump());
        EXPECT_EQ(userMessage(client.getCapes("tok", capes, wearing)),
                  "The capes reply was not understood");
        EXPECT_EQ(capes.size(), 2u);  // untouched
    }
}

TEST_F(AccountClientTest, PicturesAreAPlainGet) {
    // The escape \x89 ends at "P", which is not a hex digit. The bytes are not a real picture and
    // the server labels them as JSON, yet the client has to hand them over as they are.
    service.answer(200, "\x89PNG-bytes");
    std::string png;
    ASSERT_EQ(client.getPicturePng(kSkinPicture, std::string(64, 'd'), png).kind, ApiErrorKind::Ok);
    EXPECT_EQ(png, "\x89PNG-bytes");
    Seen seen = service.seen();
    EXPECT_EQ(seen.target, "/v1/skins/" + std::string(64, 'd'));
    EXPECT_EQ(header(seen, "Accept"), "<none>");
    EXPECT_EQ(header(seen, "Authorization"), "<none>");
    // The id goes into the path as given; a short one like "e1" is not refused here.
    ASSERT_EQ(client.getPicturePng(kCapePicture, "e1", png).kind, ApiErrorKind::Ok);
    EXPECT_EQ(service.seen().target, "/v1/capes/e1");
}

TEST_F(AccountClientTest, UpdateQueries) {
    std::string body;
    service.answer(404, R"({"error":"none"})");
    ApiError error = client.getUpdate("launcher", "linux-x64", "release", "1.4.0", body);
    EXPECT_EQ(error.kind, ApiErrorKind::Other);
    // The body is handed over even though the status makes the call an error.
    EXPECT_EQ(body, R"({"error":"none"})");
    // The channel "release" was passed in but is left out of a launcher query.
    EXPECT_EQ(service.seen().target, "/v1/launcher/update?platform=linux-x64&current=1.4.0");

    service.answer(200, "doc");
    // An empty current version leaves its parameter out of the query, and the space in the channel
    // must be sent as %20.
    ASSERT_EQ(client.getUpdate("game", "linux-x64", "snap shot", "", body).kind, ApiErrorKind::Ok);
    EXPECT_EQ(body, "doc");
    EXPECT_EQ(service.seen().target, "/v1/client/update?platform=linux-x64&channel=snap%20shot");
}

TEST_F(AccountClientTest, TaskRequests) {
    service.answer(403, "");
    SkinInfo skin;
    ApiError error = client.uploadSkin("tok", "png-bytes", true, skin);
    // With no error document in the body, the message falls back to the bare status.
    EXPECT_EQ(userMessage(error), "The server answered 403");
    Seen seen = service.seen();
    EXPECT_EQ(seen.method, "PUT");
    EXPECT_EQ(seen.target, "/v1/account/skin?model=slim");
    EXPECT_EQ(seen.body, "png-bytes");
    EXPECT_EQ(header(seen, "Content-Type"), "image/png");

    // The upload's reply names the skin now worn, read like the account's.
    const std::string id(64, 'c');
    service.answer(200, R"({"skin":{"id":")" + id + R"(","model":"slim"}})");
    ASSERT_EQ(client.uploadSkin("tok", "png-bytes", true, skin).kind, ApiErrorKind::Ok);
    EXPECT_EQ(skin.id, id);
    EXPECT_TRUE(skin.slim);
    // "C1" is no valid skin id, so the upload counts as failed despite status 200, and the skin
    // read before must stay.
    service.answer(200, R"({"skin":{"id":"C1","model":"slim"}})");
    error = client.uploadSkin("tok", "png-bytes", false, skin);
    EXPECT_EQ(error.kind, ApiErrorKind::Other);
    EXPECT_EQ(userMessage(error), "The skin reply was not understood");
    EXPECT_EQ(skin.id, id);

    // These calls expect no document back, so 204 with an empty body is a success.
    service.answer(204, "");
    EXPECT_EQ(client.resetSkin("tok").kind, ApiErrorKind::Ok);
    EXPECT_EQ(service.seen().method, "DELETE");
    // An empty cape id means wearing none and is sent as null, not as empty text.
    EXPECT_EQ(client.wearCape("tok", "").kind, ApiErrorKind::Ok);
    EXPECT_EQ(service.seen().body, R"({"id":null})");
    EXPECT_EQ(client.logout("tok", "rt").kind, ApiErrorKind::Ok);
    EXPECT_EQ(service.seen().body, R"({"refresh_token":"rt"})");
    EXPECT_EQ(header(service.seen(), "Authorization"), "Bearer tok");
}

TEST(AccountClientOffline, UnreachableKeepsTheTransportText) {
    // Starting and stopping a server yields an address where a port was open a moment ago and
    // nothing listens any more, so the connection fails without guessing a free port.
    testing::LocalServer closed;
    ASSERT_TRUE(closed.start());
    std::string base = closed.url("");
    closed.stop();
    std::unique_ptr<Http> http = makeHttp("Brickwald-Launcher/test");
    AccountClient client(*http, base);
    SkinInfo skin;
    ApiError error = client.getAccount("tok", skin);
    EXPECT_EQ(error.kind, ApiErrorKind::Unreachable);
    // The part after the second colon is the transport's own text, kept so that the user sees why
    // the servers can't be reached.
    EXPECT_EQ(userMessage(error), "Can't reach the Brickwald servers: Can't connect to the server");
}

}  // namespace
}  // namespace launcher
