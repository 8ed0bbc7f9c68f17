/*
 * Builds the account service's HTTP requests and turns their replies into an ApiError plus checked
 * output values. An endpoint method assembles a path and body, and the request goes through
 * sendWithBody, or plainGet for pictures, to http_.fetch. readApiError then classifies the reply
 * by status and error code. Where a 2xx body matters, a reader from account_replies.h checks it
 * next, and a refused body turns the Ok into Other through notUnderstood. Tokens arrive as
 * arguments and nothing is remembered between calls, so storing a new login is the caller's job.
 */
#include "account/account_client.h"

#include "base/text.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>

#include "account/account_replies.h"
#include "account/skin.h"
#include "crypto/encoding.h"
#include "net/url.h"
#include "platform/device_name.h"

namespace launcher {
namespace {

using Json = nlohmann::json;

// Sent as client_id in the code exchange. The device name has its own constant with the same text,
// so changing one leaves the other as it is.
constexpr const char* kClientId = "brickwald-launcher";
constexpr const char* kDeviceBaseName = "brickwald-launcher";
constexpr std::size_t kCodeMaxBytes = 64;
constexpr std::size_t kMessageMaxBytes = 300;
constexpr std::size_t kComputerNameMaxBytes = 64;
constexpr double kRetryAfterMax = 86400;
// Stands in when a rate-limited reply names no wait, or one under a second, so the player is never
// told to retry in 0 s.
constexpr std::int32_t kRetryAfterDefault = 60;

// Compact, keys in byte order; text that is not valid UTF-8 is replaced rather than thrown on.
std::string writeJson(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A 2xx reply that could not be read: nothing of it is used.
ApiError notUnderstood(ApiError error, const char* message) {
    // The kind has to leave Ok here, because callers take Ok to mean that the outputs were filled.
    // The 2xx status stays in the error.
    error.kind = ApiErrorKind::Other;
    error.message = message;
    return error;
}

}  // namespace

// Token expiries are this value plus a lifetime, and freshAccessToken compares them with the same
// system clock, so both sides must stay in whole Unix seconds.
std::int64_t unixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

HttpResponse AccountClient::sendWithBody(std::string method, std::string_view path,
                                         std::string_view contentType, std::string body,
                                         std::string_view token) const {
    HttpRequest request;
    request.method = std::move(method);
    // Plain concatenation: the path has to begin with a slash, since baseUrl_ ends without one.
    request.url = baseUrl_ + std::string(path);
    if (!contentType.empty()) request.headers.emplace_back("Content-Type", contentType);
    request.headers.emplace_back("Accept", "application/json");
    // Login, refresh and update requests pass an empty token and go out without the header, rather
    // than with a bare "Bearer ".
    if (!token.empty())
        request.headers.emplace_back("Authorization", "Bearer " + std::string(token));
    request.body = std::move(body);
    return http_.fetch(std::move(request));
}

HttpResponse AccountClient::postJson(std::string_view path, std::string body,
                                     std::string_view token) const {
    return sendWithBody("POST", path, "application/json", std::move(body), token);
}

HttpResponse AccountClient::getJson(std::string_view path, std::string_view token) const {
    return sendWithBody("GET", path, "", "", token);
}

// Bypasses sendWithBody because that would add an Accept header asking for JSON. The method stays
// at HttpRequest's default.
HttpResponse AccountClient::plainGet(std::string_view path) const {
    HttpRequest request;
    request.url = baseUrl_ + std::string(path);
    return http_.fetch(std::move(request));
}

// Trades a login code for tokens. The redirect URI and the verifier travel with the code, and
// `out` keeps its old value unless the reply passes readTokensReply.
ApiError AccountClient::exchangeCode(const std::string& code, const std::string& codeVerifier,
                                     const std::string& redirectUri, AccountTokens& out) const {
    Json body = {{"grant_type", "authorization_code"},
                 {"client_id", kClientId},
                 {"code", code},
                 {"code_verifier", codeVerifier},
                 {"redirect_uri", redirectUri},
                 {"device", deviceName()}};
    HttpResponse response = postJson("/v1/oauth/token", writeJson(body), "");
    ApiError error = readApiError(response, false);
    // The clock is read after the reply has arrived, so the token's lifetime counts from then and
    // not from when the request was sent.
    if (error.kind == ApiErrorKind::Ok && !readTokensReply(response.body, unixNow(), out)) {
        error = notUnderstood(error, "The login reply was not understood");
    }
    // Fills in a text only when the service sent none. userMessage shows it when the kind is
    // Other, as for a 400 with this code; a 401 becomes LoginExpired and gets that kind's fixed
    // text.
    if (error.code == "invalid_grant" && error.message.empty()) {
        error.message = "The login didn't go through (it may have taken too long). Try again.";
    }
    return error;
}

// `tokens` is both input and output. The request body is built before anything is written, and
// readTokensReply assigns only on success, so after a failure the caller still holds the refresh
// token it had.
ApiError AccountClient::refreshTokens(AccountTokens& tokens) const {
    Json body = {{"refresh_token", tokens.refreshToken}};
    HttpResponse response = postJson("/v1/auth/refresh", writeJson(body), "");
    // Passing true makes a 400 or 403 count as LoginExpired, which refreshLogin answers by
    // clearing the stored login. Elsewhere those statuses end as Other, so the flag belongs to
    // this call alone.
    ApiError error = readApiError(response, true);
    if (error.kind == ApiErrorKind::Ok && !readTokensReply(response.body, unixNow(), tokens)) {
        error = notUnderstood(error, "The refresh reply was not understood");
    }
    return error;
}

ApiError AccountClient::requestCertificate(const std::string& accessToken,
                                           const std::array<std::uint8_t, 32>& identityKey,
                                           int version, std::string& certificate) const {
    Json body = {{"identity_key", toHex(Bytes(identityKey))}};
    // Format 1 is asked for by leaving the field out. readCertificateReply mirrors this by
    // treating a version below 1 as 1.
    if (version > 1) body["version"] = version;
    HttpResponse response = postJson("/v1/session/certificate", writeJson(body), accessToken);
    ApiError error = readApiError(response, false);
    if (error.kind == ApiErrorKind::Ok &&
        !readCertificateReply(response.body, identityKey, version, certificate)) {
        error = notUnderstood(error, "The certificate reply was not understood");
    }
    return error;
}

ApiError AccountClient::requestSocialToken(const std::string& accessToken, std::string& token,
                                           std::int64_t& expiresAt) const {
    // The request has no parameters, but it still sends an empty JSON object to match its JSON
    // content type.
    HttpResponse response = postJson("/v1/session/social", "{}", accessToken);
    ApiError error = readApiError(response, false);
    if (error.kind == ApiErrorKind::Ok && !readSocialReply(response.body, token, expiresAt)) {
        error = notUnderstood(error, "The social login reply was not understood");
    }
    return error;
}

ApiError AccountClient::getAccount(const std::string& accessToken, SkinInfo& skin) const {
    HttpResponse response = getJson("/v1/account", accessToken);
    ApiError error = readApiError(response, false);
    if (error.kind == ApiErrorKind::Ok && !readSkinReply(response.body, skin)) {
        error = notUnderstood(error, "The skin reply was not understood");
    }
    return error;
}

ApiError AccountClient::getCapes(const std::string& accessToken, std::vector<CapeInfo>& capes,
                                 std::string& wearing) const {
    HttpResponse response = getJson("/v1/account/capes", accessToken);
    ApiError error = readApiError(response, false);
    if (error.kind == ApiErrorKind::Ok && !readCapesReply(response.body, capes, wearing)) {
        error = notUnderstood(error, "The capes reply was not understood");
    }
    return error;
}

ApiError AccountClient::getPicturePng(const PictureKind& kind, const std::string& id,
                                      std::string& png) const {
    HttpResponse response = plainGet("/v1/" + std::string(kind.folder) + "/" + id);
    ApiError error = readApiError(response, false);
    // The body is moved only after readApiError has looked at it. On an error it may hold a JSON
    // error text, which must not end up in `png`.
    if (error.kind == ApiErrorKind::Ok) png = std::move(response.body);
    return error;
}

// Builds the query step by step. Kind "game", platform "linux", channel "beta" and version "7"
// give /v1/client/update?platform=linux&channel=beta&current=7. The launcher's own update has no
// channel, and an empty version is left out.
ApiError AccountClient::getUpdate(std::string_view kind, std::string_view platform,
                                  std::string_view channel, std::string_view currentVersion,
                                  std::string& body) const {
    const bool launcher = kind == "launcher";
    std::string path = launcher ? "/v1/launcher/update" : "/v1/client/update";
    // Values are encoded so that a character such as & or # inside one can't end the parameter
    // early.
    path += "?platform=" + percentEncode(platform);
    if (!launcher) path += "&channel=" + percentEncode(channel);
    if (!currentVersion.empty()) path += "&current=" + percentEncode(currentVersion);
    HttpResponse response = getJson(path, "");
    ApiError error = readApiError(response, false);
    // Must follow readApiError, which still needs the body to find the error code and message.
    body = std::move(response.body);
    return error;
}

ApiError AccountClient::logout(const std::string& accessToken,
                               const std::string& refreshToken) const {
    Json body = {{"refresh_token", refreshToken}};
    return readApiError(postJson("/v1/auth/logout", writeJson(body), accessToken), false);
}

ApiError AccountClient::uploadSkin(const std::string& accessToken, std::string png, bool slim,
                                   SkinInfo& skin) const {
    // The model is one of two fixed words, the same two that readSkinReply accepts, so it needs no
    // encoding.
    std::string path = std::string("/v1/account/skin?model=") + (slim ? "slim" : "classic");
    HttpResponse response = sendWithBody("PUT", path, "image/png", std::move(png), accessToken);
    ApiError error = readApiError(response, false);
    if (error.kind == ApiErrorKind::Ok && !readSkinReply(response.body, skin)) {
        error = notUnderstood(error, "The skin reply was not understood");
    }
    return error;
}

ApiError AccountClient::resetSkin(const std::string& accessToken) const {
    return readApiError(sendWithBody("DELETE", "/v1/account/skin", "", "", accessToken), false);
}

ApiError AccountClient::wearCape(const std::string& accessToken, const std::string& capeId) const {
    // An empty id becomes a JSON null, giving {"id":null}, which takes the cape off. Both branches
    // are wrapped in Json because the conditional needs one common type.
    Json body = {{"id", capeId.empty() ? Json(nullptr) : Json(capeId)}};
    return readApiError(
        sendWithBody("PUT", "/v1/account/cape", "application/json", writeJson(body), accessToken),
        false);
}

// Decides the kind in a fixed order: no reply, then success, then the service's error code, then
// the bare status. A 2xx returns Ok without its body being parsed, so checking that body is left
// to the caller.
ApiError readApiError(const HttpResponse& response, bool refreshing) {
    ApiError error;
    error.status = response.status;
    if (response.status == 0) {
        error.kind = ApiErrorKind::Unreachable;
        error.message = response.error;
        return error;
    }
    if (response.status >= 200 && response.status <= 299) return error;

    // Parsing without exceptions yields a discarded value for a body that isn't JSON, such as a
    // proxy's HTML page. It is not an object, so code and message stay empty and the status alone
    // decides.
    const Json json = Json::parse(response.body, nullptr, false);
    if (json.is_object()) {
        if (auto it = json.find("error"); it != json.end() && it->is_string()) {
            error.code = it->get<std::string>().substr(0, kCodeMaxBytes);
        }
        if (auto it = json.find("message"); it != json.end() && it->is_string()) {
            error.message = cleanText(it->get<std::string>().substr(0, kMessageMaxBytes));
        }
        if (auto it = json.find("retry_after"); it != json.end() && it->is_number()) {
            // Truncated, and held in range before it becomes an integer.
            double seconds = std::trunc(it->get<double>());
            // Converting an out-of-range double to an integer is undefined, hence the clamp first.
            // 12.9 becomes 12, -5 becomes 0 and 90000 becomes 86400.
            error.retryAfter = static_cast<std::int32_t>(std::clamp(seconds, 0.0, kRetryAfterMax));
        }
    }

    // Codes are tested before statuses: a 401 carrying invalid_credentials is a wrong password,
    // and would otherwise be reported as an expired login.
    if (error.code == "invalid_credentials") {
        error.kind = ApiErrorKind::WrongCredentials;
    } else if (error.code == "email_unverified") {
        error.kind = ApiErrorKind::EmailUnverified;
    } else if (error.status == 429 || error.code == "rate_limited") {
        error.kind = ApiErrorKind::RateLimited;
        if (error.retryAfter < 1) error.retryAfter = kRetryAfterDefault;
    } else if (error.status == 401 ||
               (refreshing && (error.status == 400 || error.status == 403))) {
        error.kind = ApiErrorKind::LoginExpired;
    } else {
        error.kind = ApiErrorKind::Other;
    }
    return error;
}

// Most kinds have a fixed text. Other leaves the switch and uses the message, or else builds one
// from the status and code, such as "The server answered 503 (maintenance)".
std::string userMessage(const ApiError& error) {
    switch (error.kind) {
        case ApiErrorKind::Ok:
            return "OK";
        case ApiErrorKind::Unreachable:
            return "Can't reach the Brickwald servers: " + error.message;
        case ApiErrorKind::WrongCredentials:
            return "Wrong username or password.";
        case ApiErrorKind::EmailUnverified:
            return "Please verify your email first: check your inbox for our link.";
        case ApiErrorKind::RateLimited:
            return "Too many attempts. Try again in " + std::to_string(error.retryAfter) + " s.";
        case ApiErrorKind::LoginExpired:
            return "Your login has expired. Please log in again.";
        case ApiErrorKind::Other:
            break;
    }
    if (!error.message.empty()) return error.message;
    std::string text = "The server answered " + std::to_string(error.status);
    if (!error.code.empty()) text += " (" + error.code + ")";
    return text;
}

std::string deviceNameFor(std::string_view computerName) {
    std::string name = cleanText(computerName);
    // The limit counts bytes, so the cut can split a multi-byte character. writeJson replaces such
    // a broken tail when the name is sent.
    if (name.size() > kComputerNameMaxBytes) name.resize(kComputerNameMaxBytes);
    return name.empty() ? std::string(kDeviceBaseName)
                        : std::string(kDeviceBaseName) + " on " + name;
}

std::string deviceName() {
    return deviceNameFor(platform::computerName());
}

}  // namespace launcher
