// The browser sign-in road as the launcher walks it, with an Http fetch playing the browser:
// open the loopback listener, make the PKCE values and the authorization URL, wait for the
// callback on another thread while the "browser" visits the service, then exchange the code.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "account/account_client.h"
#include "account/sign_in.h"
#include "net/http.h"
#include "net/loopback_listener.h"
#include "net/url.h"

namespace launcher::testing {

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
    visit.redirectUri = redirectUri(listener->port);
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
    request.body = authorizationQuery(visit.redirectUri, visit.pkce) +
                   "&name=" + percentEncode(name) + "&password=" + percentEncode(password) +
                   "&decision=" + decision;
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
