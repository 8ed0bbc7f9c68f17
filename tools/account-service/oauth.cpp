// Browser sign-in: the authorization page, its form, the done page and the code exchange
// (OAuth 2.0 authorization code grant with PKCE S256 for a loopback redirect, RFC 7636 and
// RFC 8252).
#include "auth.h"
#include "crypto/crypto.h"
#include "crypto/encoding.h"
#include "net/url.h"
#include "store.h"

namespace launcher::service {

namespace {

// Signs a user in through the browser and lets the client swap the result for tokens. The page
// request and the posted form both pass checkAuthorizeRequest, and the form carries the whole
// request in hidden fields, so nothing is stored between the two. An allowed sign-in stores the
// account, redirect address and challenge under a new code and sends the browser to the loopback
// address with it. The token endpoint takes that code back and starts a session for it only if the
// redirect address is the same and the verifier hashes to the stored challenge.
struct AuthorizeRequest {
    std::string responseType;
    std::string clientId;
    std::string redirectUri;
    // The base64url SHA-256 of a verifier that the client reveals only at the code exchange.
    std::string challenge;
    std::string method;
    // The client's own value, which may be empty. It goes back in success and error redirects
    // alike, so the client can match the answer to its request.
    std::string state;
};

// Only the launcher's own loopback listener may receive codes: "http://127.0.0.1:PORT/path",
// with an explicit port, a plain path and nothing else.
bool isLoopbackRedirect(const std::string& uri) {
    constexpr std::string_view prefix = "http://127.0.0.1:";
    if (!uri.starts_with(prefix) || uri.size() > 512) return false;
    const std::size_t slash = uri.find('/', prefix.size());
    if (slash == std::string::npos) return false;
    const std::string port = uri.substr(prefix.size(), slash - prefix.size());
    if (port.empty() || port.size() > 5 || !onlyChars(port, "") ||
        port.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    // The checks above leave one to five digits, at most 99999, so stol can neither throw nor
    // overflow. Port 0 and 65536 upwards are still refused here.
    const long number = std::stol(port);
    if (number < 1 || number > 65535) return false;
    const std::string path = uri.substr(slash);
    return onlyChars(path, "/-._~") && path.find("..") == std::string::npos;
}

// Checks length and alphabet without decoding. A SHA-256 digest has 256 bits at 6 bits a
// character, which gives 43 characters without padding.
bool isBase64UrlOf(std::string_view text, std::size_t length) {
    return text.size() == length && onlyChars(text, "-_");
}

std::string withQuery(const std::string& uri, const std::string& query) {
    return uri + (uri.find('?') == std::string::npos ? "?" : "&") + query;
}

// Call this only after isLoopbackRedirect has accepted the address, since the browser is sent
// there without another check.
void redirectWithError(httplib::Response& res, const AuthorizeRequest& request,
                       const std::string& error, const std::string& description) {
    std::string query = "error=" + percentEncode(error);
    if (!description.empty()) query += "&error_description=" + percentEncode(description);
    if (!request.state.empty()) query += "&state=" + percentEncode(request.state);
    res.set_header("Cache-Control", "no-store");
    // 303 makes the browser follow with a GET even after the form's POST, so the posted name and
    // password are not sent on to the redirect address.
    res.set_redirect(withQuery(request.redirectUri, query), 303);
}

// Checks the request. When it cannot go on, answers (an error page when the redirect address
// cannot be trusted, otherwise a redirect with the error) and gives false.
bool checkAuthorizeRequest(const AuthorizeRequest& request, httplib::Response& res) {
    // The client and redirect checks must stay first: until both pass, an error may only be shown
    // as a page here. The later checks report by redirect and rely on them.
    if (request.clientId != kClientId) {
        replyPage(res, 400, "Sign-in link not valid",
                  "<p class=\"error\">This sign-in link names an application we don't know.</p>");
        return false;
    }
    if (!isLoopbackRedirect(request.redirectUri)) {
        replyPage(res, 400, "Sign-in link not valid",
                  "<p class=\"error\">This sign-in link would send your login somewhere other "
                  "than the launcher on this computer, so it was stopped.</p>");
        return false;
    }
    if (request.responseType != "code") {
        redirectWithError(res, request, "unsupported_response_type", "response_type must be code");
        return false;
    }
    // A missing method or "plain" is refused as well, so each issued code is bound to a hashed
    // verifier that codeGrant can test.
    if (request.method != "S256" || !isBase64UrlOf(request.challenge, 43)) {
        redirectWithError(res, request, "invalid_request",
                          "a code_challenge with code_challenge_method S256 is required");
        return false;
    }
    if (request.state.size() > 512 || !onlyChars(request.state, "-._~!$'()*+,;=:@/?")) {
        redirectWithError(res, request, "invalid_request", "state is not understood");
        return false;
    }
    return true;
}

// The shared end of a password sign-in and an automatic approval. The code record keeps what
// codeGrant must compare later, because the exchange arrives as a separate request without the
// browser's fields.
void redirectWithCode(Service& service, httplib::Response& res, const AuthorizeRequest& request,
                      const Account& account) {
    AuthCode code;
    code.accountId = account.id;
    code.redirectUri = request.redirectUri;
    code.challenge = request.challenge;
    // The expiry is a fixed moment on the service's own clock, counted from approval and not from
    // when the page was opened.
    code.expiresAt = service.clock.now() + service.options.codeLifetime;
    const std::string text = service.store->issueCode(code);
    std::string query = "code=" + percentEncode(text);
    if (!request.state.empty()) query += "&state=" + percentEncode(request.state);
    res.set_header("Cache-Control", "no-store");
    res.set_redirect(withQuery(request.redirectUri, query), 303);
}

void authorizePage(httplib::Response& res, const AuthorizeRequest& request, const std::string& name,
                   const std::string& problem, int status) {
    std::string hidden;
    // These names must match the ones authorizePost reads. A field left out or renamed here would
    // come back empty and, except for the state, make the posted form fail its checks.
    const std::pair<const char*, const std::string*> fields[] = {
        {"response_type", &request.responseType},   {"client_id", &request.clientId},
        {"redirect_uri", &request.redirectUri},     {"code_challenge", &request.challenge},
        {"code_challenge_method", &request.method}, {"state", &request.state}};
    for (const auto& [key, value] : fields) {
        // The values come from the address the browser was given, so they are escaped to keep a
        // quote or "<" from ending the attribute.
        hidden += "<input type=\"hidden\" name=\"" + std::string(key) + "\" value=\"" +
                  htmlEscape(*value) + "\">\n";
    }
    std::string html =
        "<p>The <b>Brickwald Launcher</b> on this computer asks to sign in to your "
        "account. It never sees your password.</p>\n";
    if (!problem.empty()) html += "<p class=\"error\">" + htmlEscape(problem) + "</p>\n";
    // After a failed try the name is filled in again, but the password is never written back into
    // the page.
    html += "<form method=\"post\" action=\"/oauth/authorize\">\n" + hidden +
            "<p><label>Name<br><input name=\"name\" autocomplete=\"username\" value=\"" +
            htmlEscape(name) +
            "\"></label></p>\n<p><label>Password<br><input name=\"password\" type=\"password\" "
            "autocomplete=\"current-password\"></label></p>\n"
            "<p><button name=\"decision\" value=\"allow\">Allow</button>"
            "<button name=\"decision\" value=\"deny\">Deny</button></p>\n</form>\n"
            "<p class=\"muted\">No account yet? <a href=\"/register\">Make one</a>.</p>";
    replyPage(res, status, "Sign in to Brickwald", html);
}

// A parameter that is absent gives an empty string, which the checks then refuse for every field
// but the state.
AuthorizeRequest fromQuery(const httplib::Request& req) {
    return {req.get_param_value("response_type"),         req.get_param_value("client_id"),
            req.get_param_value("redirect_uri"),          req.get_param_value("code_challenge"),
            req.get_param_value("code_challenge_method"), req.get_param_value("state")};
}

void authorizeGet(Service& service, const httplib::Request& req, httplib::Response& res) {
    const AuthorizeRequest request = fromQuery(req);
    if (!checkAuthorizeRequest(request, res)) return;
    // Tested before automatic approval, so denial wins when both options are set. Neither option
    // affects a posted form.
    if (service.options.autoDeny) {
        redirectWithError(res, request, "access_denied", "");
        return;
    }
    if (!service.options.autoApprove.empty()) {
        // When no account can be found or made, control falls through to the ordinary sign-in
        // page.
        if (const auto account = autoApproveAccount(service)) {
            redirectWithCode(service, res, request, *account);
            return;
        }
    }
    authorizePage(res, request, "", "", 200);
}

// The form's target. Tests call it directly: POST the request's fields plus "name", "password"
// and "decision" ("allow" or "deny") as a form.
void authorizePost(Service& service, const httplib::Request& req, httplib::Response& res) {
    const auto form = readForm(req.body);
    const AuthorizeRequest request = {
        formValue(form, "response_type"),         formValue(form, "client_id"),
        formValue(form, "redirect_uri"),          formValue(form, "code_challenge"),
        formValue(form, "code_challenge_method"), formValue(form, "state")};
    // The hidden fields return from the browser and may differ from those the page was made with,
    // so the full check runs again before any redirect or password test.
    if (!checkAuthorizeRequest(request, res)) return;
    const std::string decision = formValue(form, "decision");
    // Handled before the name and password are read, so denying needs no login and doesn't count
    // as a password attempt.
    if (decision == "deny") {
        redirectWithError(res, request, "access_denied", "");
        return;
    }
    if (decision != "allow") {
        authorizePage(res, request, "", "Choose Allow or Deny.", 400);
        return;
    }
    const std::string name = formValue(form, "name");
    int retryAfter = 0;
    const auto account =
        service.store->checkPassword(name, formValue(form, "password"), retryAfter);
    // checkPassword sets the wait through its last argument. It is looked at before the account,
    // so a held-back attempt gets 429 and its wait, not the message about a wrong password.
    if (retryAfter > 0) {
        authorizePage(res, request, name,
                      "Too many attempts. Try again in " + std::to_string(retryAfter) + " s.", 429);
        res.set_header("Retry-After", std::to_string(retryAfter));
        return;
    }
    if (!account) {
        // One sentence covers both cases, so the page doesn't tell whether the name exists.
        authorizePage(res, request, name, "Wrong name or password.", 401);
        return;
    }
    redirectWithCode(service, res, request, *account);
}

void donePage(const httplib::Request& req, httplib::Response& res) {
    // Only the presence of "error" matters; its value is not put into the page.
    if (req.has_param("error")) {
        replyPage(res, 200, "Sign-in not finished",
                  "<p>The launcher did not get your login. Go back to the launcher to try "
                  "again.</p>");
    } else {
        replyPage(res, 200, "You're signed in",
                  "<p>The launcher has your login. You can close this tab and go back to it.</p>");
    }
}

std::string cleanDevice(std::string device) {
    // The cast matters: where char is signed, UTF-8 bytes from 0x80 up are negative and would be
    // erased as if below 0x20. Erasing before the cut means the 128 bytes count only what is kept.
    std::erase_if(device, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
    if (device.size() > 128) device.resize(128);
    return device;
}

void codeGrant(Service& service, const std::map<std::string, std::string>& fields,
               httplib::Response& res) {
    // A missing field reads as an empty string, so absent and empty values meet the same refusals
    // below.
    auto field = [&](const char* key) {
        const auto it = fields.find(key);
        return it == fields.end() ? std::string() : it->second;
    };
    if (field("client_id") != kClientId) {
        replyError(res, 400, "invalid_client", "Unknown client.");
        return;
    }
    const std::string codeText = field("code");
    if (codeText.empty()) {
        replyError(res, 400, "invalid_request", "The code is missing.");
        return;
    }
    // No "message" for a refused code: the launcher shows its own sentence for invalid_grant.
    auto refuse = [&res](const std::string& why) {
        replyJson(res, 400, {{"error", "invalid_grant"}, {"error_description", why}});
    };
    // Looked up before the other fields are compared, so a repeated code ends its session even
    // when the rest of the request is wrong.
    const auto code = service.store->takeCode(codeText);
    if (!code) return refuse("the code is unknown or expired");
    if (code->used) {
        // A code used twice may have been intercepted: end what its first use started.
        service.store->endSession(code->sessionId);
        return refuse("the code was already used");
    }
    // Compared as exact text with the address the code was sent to; a different port or a trailing
    // slash is enough to refuse.
    if (code->redirectUri != field("redirect_uri")) return refuse("the redirect_uri differs");
    const std::string verifier = field("code_verifier");
    // These are the length and alphabet limits PKCE sets for a verifier.
    if (verifier.size() < 43 || verifier.size() > 128 || !onlyChars(verifier, "-._~")) {
        return refuse("the code_verifier is not a PKCE verifier");
    }
    const Sha256Digest digest = sha256(verifier);
    // The verifier's text is hashed as it stands, and the 32 digest bytes encode to 43 characters,
    // the same form in which the challenge was accepted.
    if (!sameSecret(base64UrlEncode(Bytes(digest.data(), digest.size())), code->challenge)) {
        return refuse("the code_verifier does not match the code_challenge");
    }
    TokenSet tokens;
    std::string sessionId;
    // The account may have been removed after the code was issued, so it can still fail here.
    // Tokens and session id are filled in by this call.
    if (!service.store->startSession(code->accountId, cleanDevice(field("device")), tokens,
                                     sessionId)) {
        return refuse("the account is gone");
    }
    // The id exists only after startSession. Recording it on the code is what lets a second use
    // find and end this session.
    service.store->attachSessionToCode(codeText, sessionId);
    replyTokens(res, tokens);
}

// Takes the JSON body the launcher sends, or the form body other OAuth clients send.
void tokenEndpoint(Service& service, const httplib::Request& req, httplib::Response& res) {
    std::map<std::string, std::string> fields;
    nlohmann::json body;
    // JSON is tried first whatever the Content-Type says; the form reading is reached only when
    // the body is not accepted as JSON.
    if (readJsonObject(req, body)) {
        for (const auto& [key, value] : body.items()) {
            // Members of other types are skipped and so count as missing: a numeric "code" leads
            // to the answer that the code is missing.
            if (value.is_string()) fields[key] = value.get<std::string>();
        }
    } else if (req.get_header_value("Content-Type")
                   .starts_with("application/x-www-form-urlencoded")) {
        for (const auto& [key, value] : readForm(req.body))
            fields.emplace(key, value);
    } else {
        replyError(res, 400, "invalid_request", "The request is not a JSON object.");
        return;
    }
    // A missing grant type becomes an empty string here and ends in the unsupported answer below.
    const std::string grant = fields["grant_type"];
    if (grant == "authorization_code") {
        codeGrant(service, fields, res);
    } else if (grant == "refresh_token") {
        refreshGrant(service, fields["refresh_token"], res);
    } else {
        replyError(res, 400, "unsupported_grant_type", "Unsupported grant type.");
    }
}

}  // namespace

// Finds the account named by the autoApprove option or makes it on first use. The caller checks
// that the option is not empty.
std::optional<Account> autoApproveAccount(Service& service) {
    if (auto account = service.store->accountByName(service.options.autoApprove)) return account;
    Account account;
    std::string error;
    // Made without a password (it can only sign in this way) and with a birth date, so that
    // friends and chat work in demos.
    if (service.store->createAccount(service.options.autoApprove, "", "", "2000-01-01", account,
                                     error)) {
        return account;
    }
    // Creation can fail because another request made the same account after the first lookup, so
    // it is looked up once more. The result is empty if it still isn't there.
    return service.store->accountByName(service.options.autoApprove);
}

void addOAuthRoutes(httplib::Server& server, Service& service) {
    // The handlers keep this pointer and not a copy, so the Service must outlive the server's
    // routes.
    Service* s = &service;
    addRoute(server, service, "GET", "/oauth/authorize",
             [s](const auto& req, auto& res, auto&) { authorizeGet(*s, req, res); });
    addRoute(server, service, "POST", "/oauth/authorize",
             [s](const auto& req, auto& res, auto&) { authorizePost(*s, req, res); });
    addRoute(server, service, "GET", "/oauth/done",
             [](const auto& req, auto& res, auto&) { donePage(req, res); });
    addRoute(server, service, "POST", "/v1/oauth/token",
             [s](const auto& req, auto& res, auto&) { tokenEndpoint(*s, req, res); });
}

}  // namespace launcher::service
