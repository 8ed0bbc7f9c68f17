// How replies are classified and what the player is told.
#include <gtest/gtest.h>

#include "account/account_client.h"

namespace launcher {
namespace {

// Makes a reply without any network, with just the two fields that the cases vary.
HttpResponse reply(std::int32_t status, std::string body) {
    HttpResponse response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

// One reply and what must come of it. The refreshing flag goes to readApiError with the reply,
// because the same status can mean different things during a token refresh. The wait is in seconds
// and is 0 for every kind but RateLimited.
struct Case {
    HttpResponse response;
    bool refreshing;
    ApiErrorKind kind;
    std::int32_t retryAfter;
    std::string message;  // userMessage
};

// A known error code in the body outranks the status: 400 with "rate_limited" is RateLimited, and
// 403 with "email_unverified" stays so even while refreshing. Without such a code, 400 and 403
// mean LoginExpired during a refresh and Other outside it.
TEST(ApiError, ClassifiesRepliesAndWordsThem) {
    // 400 bytes with an escaped line break in the JSON text.
    const std::string longMessage = std::string(150, 'a') + "\\n" + std::string(249, 'b');
    // A wait that is missing, negative or not a number becomes 60, a huge one is held to 86400,
    // and 12.9 is cut to 12. The long message is shortened to 300 bytes before its line break is
    // dropped: 150 a's, the break and 149 b's leave 299.
    const Case cases[] = {
        {reply(200, "{}"), false, ApiErrorKind::Ok, 0, "OK"},
        {reply(204, ""), true, ApiErrorKind::Ok, 0, "OK"},
        {httpFailure("Can't connect to the server"), false, ApiErrorKind::Unreachable, 0,
         "Can't reach the Brickwald servers: Can't connect to the server"},
        {reply(400, R"({"error":"invalid_credentials","message":"x"})"), false,
         ApiErrorKind::WrongCredentials, 0, "Wrong username or password."},
        {reply(403, R"({"error":"email_unverified"})"), true, ApiErrorKind::EmailUnverified, 0,
         "Please verify your email first: check your inbox for our link."},
        {reply(429, ""), false, ApiErrorKind::RateLimited, 60,
         "Too many attempts. Try again in 60 s."},
        {reply(429, R"({"retry_after":999999})"), false, ApiErrorKind::RateLimited, 86400,
         "Too many attempts. Try again in 86400 s."},
        {reply(429, R"({"retry_after":-5})"), false, ApiErrorKind::RateLimited, 60,
         "Too many attempts. Try again in 60 s."},
        {reply(429, R"({"retry_after":12.9})"), false, ApiErrorKind::RateLimited, 12,
         "Too many attempts. Try again in 12 s."},
        {reply(400, R"({"error":"rate_limited","retry_after":"7"})"), false,
         ApiErrorKind::RateLimited, 60, "Too many attempts. Try again in 60 s."},
        {reply(401, ""), false, ApiErrorKind::LoginExpired, 0,
         "Your login has expired. Please log in again."},
        {reply(403, ""), true, ApiErrorKind::LoginExpired, 0,
         "Your login has expired. Please log in again."},
        {reply(400, "not json"), true, ApiErrorKind::LoginExpired, 0,
         "Your login has expired. Please log in again."},
        {reply(403, ""), false, ApiErrorKind::Other, 0, "The server answered 403"},
        {reply(500, R"({"error":"db_down"})"), false, ApiErrorKind::Other, 0,
         "The server answered 500 (db_down)"},
        {reply(500, R"({"error":42,"message":"Try later."})"), false, ApiErrorKind::Other, 0,
         "Try later."},
        {reply(502, "[1,2]"), false, ApiErrorKind::Other, 0, "The server answered 502"},
        {reply(400, R"({"message":")" + longMessage + R"("})"), false, ApiErrorKind::Other, 0,
         std::string(150, 'a') + std::string(149, 'b')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.response.status) + " " + c.response.body.substr(0, 60));
        ApiError error = readApiError(c.response, c.refreshing);
        EXPECT_EQ(error.kind, c.kind);
        EXPECT_EQ(error.status, c.response.status);
        EXPECT_EQ(error.retryAfter, c.retryAfter);
        EXPECT_EQ(userMessage(error), c.message);
    }
}

TEST(ApiError, KeepsAtMost64BytesOfTheCode) {
    ApiError error =
        readApiError(reply(500, R"({"error":")" + std::string(100, 'e') + R"("})"), false);
    // The code is shown to the player when there is no message, as in "(db_down)", so its length
    // needs a bound.
    EXPECT_EQ(error.code, std::string(64, 'e'));
}

// Control bytes are removed, not replaced, and before the test for emptiness: a name of just a tab
// and a line break loses the " on " part too.
TEST(DeviceName, CleansAndShortensTheComputerName) {
    EXPECT_EQ(deviceNameFor("desk\x01top\x7F"), "brickwald-launcher on desktop");
    EXPECT_EQ(deviceNameFor(""), "brickwald-launcher");
    EXPECT_EQ(deviceNameFor("\t\n"), "brickwald-launcher");
    EXPECT_EQ(deviceNameFor(std::string(100, 'n')),
              "brickwald-launcher on " + std::string(64, 'n'));
    // The real computer name differs by machine, so just the fixed start can be checked.
    EXPECT_EQ(deviceName().rfind("brickwald-launcher", 0), 0u);
}

}  // namespace
}  // namespace launcher
