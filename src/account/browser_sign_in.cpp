/*
 * Runs a browser sign-in in two steps that share one BrowserSignIn. The first opens the listener
 * before building any address, because the redirect carries its port and the authorization URL
 * carries that redirect. The second waits on the listener, closes it and exchanges the code, with
 * the verifier and redirect kept from the first. It dereferences the listener, so it needs a
 * prepared sign-in whose listener isn't null.
 */
#include "account/browser_sign_in.h"

#include "account/account_store.h"

namespace launcher {

BrowserSignIn prepareBrowserSignIn(std::string_view accountBase) {
    BrowserSignIn signIn;
    signIn.listener = oauth::openListener(signIn.listenerError);
    if (!signIn.listener) return signIn;
    signIn.pkce = makePkceValues();
    signIn.site = webSiteBase(accountBase);
    signIn.redirect = redirectUri(signIn.listener->port);
    signIn.url = authorizationUrl(signIn.site, signIn.redirect, signIn.pkce);
    return signIn;
}

BrowserSignInOutcome runBrowserSignIn(const BrowserSignIn& signIn, AccountBox& box,
                                      const AccountClient& client,
                                      const std::filesystem::path& accountFile,
                                      const std::atomic<bool>& stop) {
    BrowserSignInOutcome outcome;
    if (!stop.load()) {
        outcome.callback =
            oauth::awaitCallback(*signIn.listener, signIn.pkce.state, signIn.site, stop);
    }
    oauth::closeListener(*signIn.listener);
    if (!outcome.callback.answered || outcome.callback.code.empty()) return outcome;
    outcome.exchange = client.exchangeCode(outcome.callback.code, signIn.pkce.verifier,
                                           signIn.redirect, outcome.tokens);
    if (outcome.exchange.kind == ApiErrorKind::Ok) {
        // A failed write only fills saveProblem; exchange stays Ok, so signedIn() is still true.
        box.change(outcome.tokens, [&accountFile, &outcome](const AccountTokens& t) {
            std::string error;
            if (!saveAccount(accountFile, t, error)) {
                outcome.saveProblem = unsavedLoginText(accountFile, error);
            }
        });
    }
    return outcome;
}

}  // namespace launcher
