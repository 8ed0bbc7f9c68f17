// The browser sign-in road as the launcher walks it, with an Http fetch playing the browser:
// open the loopback listener, make the PKCE values and the authorization URL, wait for the
// callback on another thread while the "browser" visits the service, then exchange the code.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "account/account_client.h"
#include "crypto/crypto.h"
#include "crypto/encoding.h"
#include "crypto/random.h"
#include "net/http.h"
#include "net/loopback_listener.h"
#include "net/url.h"

namespace launcher::testing {

inline constexpr const char* kClientId = "brickwald-launcher";

struct PkceValues {
    std::string verifier;   // 43 characters
    std::string challenge;  // base64url of the verifier's SHA-256, 43 characters
    std::string state;      // 22 characters
};

inline PkceValues makePkceValues() {
    std::uint8_t verifierBytes[32];
    std::uint8_t stateBytes[16];
    secureRandom(verifierBytes, sizeof verifierBytes);
    secureRandom(stateBytes, sizeof stateBytes);
    PkceValues pkce;
    pkce.verifier = base64UrlEncode(Bytes(verifierBytes, sizeof verifierBytes));
    const Sha256Digest digest = sha256(pkce.verifier);
    pkce.challenge = base64UrlEncode(Bytes(digest.data(), digest.size()));
    pkce.state = base64UrlEncode(Bytes(stateBytes, sizeof stateBytes));
    return pkce;
}

inline std::string redirectUriFor(std::uint16_t port) {
    return "http://127.0.0.1:" + std::to_string(port) + "/callback";
}

// The query the authorization page takes, as a URL query or as the form's body.
inline std::string authorizeQuery(const std::string& redirectUri, const PkceValues& pkce) {
    return std::string("response_type=code&client_id=") + kClientId +
           "&redirect_uri=" + percentEncode(redirectUri) + "&code_challenge=" + pkce.challenge +
           "&code_challenge_method=S256&state=" + pkce.state;
}

inline std::string authorizationUrl(const std::string& webBase, const std::string& redirectUri,
                                    const PkceValues& pkce) {
    return webBase + "/oauth/authorize?" + authorizeQuery(redirectUri, pkce);
}

struct BrowserVisit {
    PkceValues pkce;
    std::string redirectUri;
    std::string url;  // the authorization URL
    oauth::CallbackResult callback;
    HttpResponse page;  // where the browser ended up
    bool listened = false;
};

// `browse` plays the browser: it gets the authorization URL and the road's values and returns
// the last page it was shown. The listener is closed again before this returns.
inline BrowserVisit visitSignIn(const std::string& webBase,
                                const std::function<HttpResponse(const BrowserVisit&)>& browse) {
    BrowserVisit visit;
    std::string listenError;
    std::shared_ptr<oauth::Listener> listener = oauth::openListener(listenError);
    if (!listener) return visit;
    visit.listened = true;
    visit.pkce = makePkceValues();
    visit.redirectUri = redirectUriFor(listener->port);
    visit.url = authorizationUrl(webBase, visit.redirectUri, visit.pkce);

    std::atomic<bool> stop{false};
    oauth::CallbackResult result;
    std::thread waiter(
        [&] { result = oauth::awaitCallback(*listener, visit.pkce.state, webBase, stop); });
    visit.page = browse(visit);
    // The listener has answered before the browser could follow its redirect, so once the
    // browser is done there is nothing more to wait for.
    stop = true;
    waiter.join();
    oauth::closeListener(*listener);
    visit.callback = result;
    return visit;
}

// The browser opening the authorization URL (the service approves at once with --auto-approve).
inline HttpResponse openInBrowser(Http& http, const BrowserVisit& visit) {
    HttpRequest request;
    request.url = visit.url;
    return http.fetch(request);
}

// The browser submitting the authorization page's form.
inline HttpResponse submitForm(Http& http, const std::string& webBase, const BrowserVisit& visit,
                               const std::string& name, const std::string& password,
                               const std::string& decision) {
    HttpRequest request;
    request.method = "POST";
    request.url = webBase + "/oauth/authorize";
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    request.body = authorizeQuery(visit.redirectUri, visit.pkce) + "&name=" + percentEncode(name) +
                   "&password=" + percentEncode(password) + "&decision=" + decision;
    return http.fetch(request);
}

// The whole road with a service that approves at once: the tokens of the exchange.
inline ApiError signInThroughBrowser(Http& http, const AccountClient& client,
                                     AccountTokens& tokens) {
    const BrowserVisit visit = visitSignIn(
        client.baseUrl(), [&](const BrowserVisit& v) { return openInBrowser(http, v); });
    if (!visit.callback.answered || visit.callback.code.empty()) {
        ApiError failed;
        failed.kind = ApiErrorKind::Other;
        failed.message = "no code came back: " + visit.callback.error + visit.page.error;
        return failed;
    }
    return client.exchangeCode(visit.callback.code, visit.pkce.verifier, visit.redirectUri, tokens);
}

}  // namespace launcher::testing
