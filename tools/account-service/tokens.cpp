// Token refresh and sign-out, bearer checks, player certificates and the friends-and-chat login.
#include <sodium.h>

#include "auth.h"
#include "crypto/encoding.h"
#include "keys.h"
#include "store.h"

namespace launcher::service {

namespace {

// Answers the requests a signed-in launcher makes: new tokens, sign-out, a signed player
// certificate and a friends-and-chat login, plus the public key that game servers need. The
// handlers read the JSON body, let the store decide about tokens and turn its outcome into a
// reply. Those that need an account call requireAccount first and stop when it returns nothing,
// because the error reply is then already written. The certificate is a byte string with fixed
// field positions, so its writers must keep widths and order exactly.
constexpr std::uint8_t kCertificateKeyId = 1;       // byte 5 of a certificate: which service key
constexpr std::int64_t kSocialLifetime = 8 * 3600;  // seconds a friends-and-chat login lasts

// Writes the lowest byte first, whatever the byte order of the machine. 258 is 0x0102 and becomes
// 02 01 followed by six zero bytes. The unsigned copy keeps the shifts well defined for negative
// values.
void putInt64(std::string& out, std::int64_t value) {
    const auto bits = static_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i)
        out += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

// Always adds exactly `bytes` bytes. An empty or unreadable id becomes zeros, so an account
// without a cape still fills the field and whatever follows keeps its place.
void putHexBytes(std::string& out, const std::string& hex, std::size_t bytes) {
    std::vector<std::uint8_t> raw;
    if (hex.empty() || !fromHex(hex, bytes, raw)) raw.assign(bytes, 0);
    out.append(raw.begin(), raw.end());
}

// The player certificate: "BWPC", the format, the key byte, issued and expiry times, the account
// id, the identity key, the name, then (format 2 and 3) the arm model and skin id and (format 3)
// the cape id; last the Ed25519 signature of everything before it with the service's key.
std::string makeCertificate(const Service& service, const Account& account,
                            const std::vector<std::uint8_t>& identityKey, int format) {
    const std::int64_t now = service.clock.now();
    std::string bytes = "BWPC";
    bytes += static_cast<char>(format);
    bytes += static_cast<char>(kCertificateKeyId);
    putInt64(bytes, now);
    putInt64(bytes, now + service.options.certificateLifetime);
    putHexBytes(bytes, account.id, 16);
    bytes.append(identityKey.begin(), identityKey.end());
    // One byte is enough for the length, since account names have at most 16 characters.
    bytes += static_cast<char>(account.name.size());
    bytes += account.name;
    if (format >= 2) {
        // The arm model is reported only along with a skin of the account's own; with the default
        // skin it is 0 even when `slim` is set.
        bytes += static_cast<char>(account.slim && !account.skinId.empty() ? 1 : 0);
        putHexBytes(bytes, account.skinId, 32);
    }
    if (format >= 3) putHexBytes(bytes, account.capeId, 32);
    // The signature is computed over the bytes so far and only then appended. A field added after
    // this line would not be covered by it.
    bytes += service.certificateSigner->sign(bytes);
    return base64Encode(asBytes(bytes));
}

void refresh(Service& service, const httplib::Request& req, httplib::Response& res) {
    nlohmann::json body;
    const bool isObject = readJsonObject(req, body);
    const auto token = isObject ? body.find("refresh_token") : body.end();
    // isObject is tested first, so the iterator is used only when the body really was an object.
    if (!isObject || token == body.end() || !token->is_string()) {
        replyError(res, 400, "invalid_request", "The refresh_token is missing.");
        return;
    }
    refreshGrant(service, token->get<std::string>(), res);
}

// Possession of the refresh token is enough to end its session (as in token revocation,
// RFC 7009): a launcher whose access token has run out still signs out. Always 200.
void logout(Service& service, const httplib::Request& req, httplib::Response& res) {
    nlohmann::json body;
    std::string refreshToken;
    // A missing or unreadable body is no error here: the refresh token stays empty, the store
    // skips it, and the bearer token alone can still end the session.
    if (readJsonObject(req, body)) {
        const auto it = body.find("refresh_token");
        if (it != body.end() && it->is_string()) refreshToken = it->get<std::string>();
    }
    service.store->logout(refreshToken, bearerToken(req));
    replyJson(res, 200, nlohmann::json::object());
}

void certificate(Service& service, const httplib::Request& req, httplib::Response& res) {
    const auto account = requireAccount(service, req, res);
    if (!account) return;
    nlohmann::json body;
    if (!readJsonObject(req, body)) {
        replyError(res, 400, "invalid_request", "The request is not a JSON object.");
        return;
    }
    std::vector<std::uint8_t> identityKey;
    const auto key = body.find("identity_key");
    if (key == body.end() || !key->is_string() ||
        !fromHex(key->get<std::string>(), 32, identityKey)) {
        replyError(res, 400, "invalid_request", "The identity_key must be 64 hex digits.");
        return;
    }
    // A request without a version gets format 1, the shortest layout, which has no skin or cape.
    int format = 1;
    if (const auto version = body.find("version"); version != body.end()) {
        // The range is checked on the 64-bit value before it is narrowed. Cast first, 4294967297
        // would turn into 1 and pass as a valid format.
        if (!version->is_number_integer() || version->get<std::int64_t>() < 1 ||
            version->get<std::int64_t>() > service.options.maxCertificateFormat) {
            replyError(res, 400, "unsupported_version",
                       "This certificate version is not issued here.");
            return;
        }
        format = static_cast<int>(version->get<std::int64_t>());
    }
    // Checked after the body, so a malformed request gets its 400 even from a banned account. A
    // ban stops certificates but not token refreshes or the friends-and-chat login.
    if (account->banned) {
        replyError(res, 403, "banned_from_servers",
                   "This account is banned from multiplayer servers.");
        return;
    }
    replyJson(res, 200, {{"certificate", makeCertificate(service, *account, identityKey, format)}});
}

void social(Service& service, const httplib::Request& req, httplib::Response& res) {
    const auto account = requireAccount(service, req, res);
    if (!account) return;
    // The answer is 403 and not 401, because the caller is signed in and a new login would not
    // help.
    if (account->birthDate.empty()) {
        replyError(res, 403, "birth_date_required",
                   "Add your date of birth on the web site to use friends and chat.");
        return;
    }
    // `expires_at` is a point in time, unlike the `expires_in` of replyTokens, which is a
    // duration: a login made at 1000 gives 1000 + 28800 = 29800.
    replyJson(res, 200,
              {{"token", randomToken(32)}, {"expires_at", service.clock.now() + kSocialLifetime}});
}

// For game servers: the key that signs player certificates (made fresh at every start).
void certificateKey(Service& service, httplib::Response& res) {
    const auto key = service.certificateSigner->publicKey();
    replyJson(res, 200,
              {{"algorithm", "ed25519"},
               {"key_id", kCertificateKeyId},
               {"public_key", toHex(Bytes(key.data(), key.size()))}});
}

}  // namespace

void replyTokens(httplib::Response& res, const TokenSet& tokens) {
    replyJson(res, 200,
              {{"access_token", tokens.accessToken},
               {"refresh_token", tokens.refreshToken},
               {"token_type", "Bearer"},
               {"expires_in", tokens.expiresIn},
               {"account", {{"id", tokens.account.id}, {"name", tokens.account.name}}}});
}

// Passes the token to the store, which fills `tokens` only for Ok. The three failures share the
// status and code "invalid_grant", so a client tells them apart only by the sentence.
void refreshGrant(Service& service, const std::string& refreshToken, httplib::Response& res) {
    TokenSet tokens;
    switch (service.store->refresh(refreshToken, tokens)) {
        case RefreshOutcome::Ok:
            replyTokens(res, tokens);
            return;
        case RefreshOutcome::Reused:
            replyError(res, 400, "invalid_grant",
                       "This login was used from somewhere else, so it was ended. Log in again.");
            return;
        case RefreshOutcome::Expired:
            replyError(res, 400, "invalid_grant", "This login has expired. Log in again.");
            return;
        case RefreshOutcome::Unknown:
            replyError(res, 400, "invalid_grant", "This login is not known. Log in again.");
            return;
    }
}

// Returns a copy of the account, or writes a 401 reply and returns nothing; the caller must then
// return without replying again.
std::optional<Account> requireAccount(Service& service, const httplib::Request& req,
                                      httplib::Response& res) {
    const std::string token = bearerToken(req);
    bool expired = false;
    auto account = service.store->accountForAccessToken(token, expired);
    if (account) return account;
    const std::string code = token.empty() ? "unauthorized" : "invalid_token";
    // A request without a token gets the bare "Bearer" challenge, while one with a bad token also
    // gets the error code, as the bearer token standard asks.
    res.set_header("WWW-Authenticate",
                   token.empty() ? std::string("Bearer") : "Bearer error=\"invalid_token\"");
    replyError(res, 401, code,
               token.empty() ? "Log in first."
                             : (expired ? "The access token has expired."
                                        : "The access token is not valid."));
    return std::nullopt;
}

void addTokenRoutes(httplib::Server& server, Service& service) {
    // The handlers keep this plain pointer and run long after this function has returned, so the
    // service must outlive the server's last request.
    Service* s = &service;
    addRoute(server, service, "POST", "/v1/auth/refresh",
             [s](const auto& req, auto& res, auto&) { refresh(*s, req, res); });
    addRoute(server, service, "POST", "/v1/auth/logout",
             [s](const auto& req, auto& res, auto&) { logout(*s, req, res); });
    addRoute(server, service, "POST", "/v1/session/certificate",
             [s](const auto& req, auto& res, auto&) { certificate(*s, req, res); });
    addRoute(server, service, "POST", "/v1/session/social",
             [s](const auto& req, auto& res, auto&) { social(*s, req, res); });
    addRoute(server, service, "GET", "/v1/session/certificate-key",
             [s](const auto&, auto& res, auto&) { certificateKey(*s, res); });
}

}  // namespace launcher::service
