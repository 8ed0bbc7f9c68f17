// AccountClient: the launcher's side of the account service's HTTP API.
//
// Every call blocks (run it on a worker thread) and returns an ApiError: the class of outcome,
// the HTTP status and the service's code and message, which userMessage() turns into the text
// shown to the player. Output values are written only when the outcome is Ok. The client holds
// no mutable state; any number of threads may use it at once.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "account/account_tokens.h"
#include "net/http.h"

namespace launcher {

struct PictureKind;

enum class ApiErrorKind : std::uint8_t {
    Ok = 0,
    Unreachable = 1,
    WrongCredentials = 2,
    EmailUnverified = 3,
    RateLimited = 4,
    LoginExpired = 5,
    Other = 6,
};

struct ApiError {
    ApiErrorKind kind = ApiErrorKind::Ok;
    std::int32_t status = 0;      // HTTP status, 0 when there was no reply
    std::int32_t retryAfter = 0;  // seconds, 0 to 86400
    std::string code;             // the reply's "error", at most 64 bytes
    std::string message;          // the reply's "message", a transport failure, or the call's own
};

struct SkinInfo {
    std::string id;  // empty (the player has no skin of their own) or 64 lower-case hex digits
    bool slim = false;
};

struct CapeInfo {
    std::string id;    // 64 lower-case hex digits
    std::string name;  // 1 to 64 bytes
    std::int32_t scale = 1;
    std::int32_t frames = 1;
};

class AccountClient {
public:
    // `http` is borrowed and must outlive the client. `baseUrl` has no trailing slash.
    AccountClient(Http& http, std::string baseUrl) : http_(http), baseUrl_(std::move(baseUrl)) {}

    const std::string& baseUrl() const { return baseUrl_; }

    // The request shapes every endpoint uses. An empty token sends no Authorization header.
    HttpResponse postJson(std::string_view path, std::string body, std::string_view token) const;
    HttpResponse getJson(std::string_view path, std::string_view token) const;
    // A GET without any header (pictures).
    HttpResponse plainGet(std::string_view path) const;
    // Content-Type (when not empty), then Accept: application/json and the bearer token.
    HttpResponse sendWithBody(std::string method, std::string_view path,
                              std::string_view contentType, std::string body,
                              std::string_view token) const;

    ApiError exchangeCode(const std::string& code, const std::string& codeVerifier,
                          const std::string& redirectUri, AccountTokens& out) const;
    // Sends tokens.refreshToken; on success all five fields are replaced.
    ApiError refreshTokens(AccountTokens& tokens) const;
    // `version`: the certificate format wanted (1 to 3). `certificate` gets the text as received.
    ApiError requestCertificate(const std::string& accessToken,
                                const std::array<std::uint8_t, 32>& identityKey, int version,
                                std::string& certificate) const;
    ApiError requestSocialToken(const std::string& accessToken, std::string& token,
                                std::int64_t& expiresAt) const;
    ApiError getAccount(const std::string& accessToken, SkinInfo& skin) const;
    // `wearing` is empty when no cape is worn.
    ApiError getCapes(const std::string& accessToken, std::vector<CapeInfo>& capes,
                      std::string& wearing) const;
    // The PNG of a skin or cape id (GET /v1/skins/<id> or /v1/capes/<id>).
    ApiError getPicturePng(const PictureKind& kind, const std::string& id, std::string& png) const;
    // kind "launcher" asks for the launcher's update document, any other kind for the game's.
    // `body` gets the reply body whatever the outcome.
    ApiError getUpdate(std::string_view kind, std::string_view platform, std::string_view channel,
                       std::string_view currentVersion, std::string& body) const;

    // The requests of the sign-out, skin and cape tasks. Only the upload's reply is read: the
    // skin the account wears now, as getAccount reads it.
    ApiError logout(const std::string& accessToken, const std::string& refreshToken) const;
    ApiError uploadSkin(const std::string& accessToken, std::string png, bool slim,
                        SkinInfo& skin) const;
    ApiError resetSkin(const std::string& accessToken) const;
    // An empty id wears no cape.
    ApiError wearCape(const std::string& accessToken, const std::string& capeId) const;

private:
    Http& http_;
    std::string baseUrl_;
};

// Classifies a reply. `refreshing`: a refusal (400, 401, 403) means the login is over.
ApiError readApiError(const HttpResponse& response, bool refreshing);

// The system clock in Unix seconds, as token expiries are kept.
std::int64_t unixNow();

// The text shown to the player for an outcome.
std::string userMessage(const ApiError& error);

// "brickwald-launcher on " + this computer's name, or "brickwald-launcher" when it has none.
std::string deviceName();
// The same rule for a given computer name: control characters dropped, at most 64 bytes.
std::string deviceNameFor(std::string_view computerName);

}  // namespace launcher
