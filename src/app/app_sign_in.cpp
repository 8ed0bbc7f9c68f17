// The browser sign-in (authorization code with PKCE, answered on a loopback listener) and the
// sign-out. The sign-in job waits on the signIn worker for up to ten minutes; its stop flag is
// the only thing the UI thread shares with it while it waits.
#include <memory>

#include "account/sign_in.h"
#include "app/files.h"
#include "app/launcher_app.h"
#include "net/loopback_listener.h"
#include "settings/build_settings.h"
#include "ui/palette.h"

namespace launcher {

namespace {

struct SignInOutcome {
    oauth::CallbackResult callback;
    ApiError exchange;
    AccountTokens tokens;
};

}  // namespace

std::string LauncherApp::accountBase() const {
    if (accountClient) return accountClient->baseUrl();
    return options.apiBase.empty() ? std::string(builtInApiBase()) : options.apiBase;
}

void LauncherApp::startBrowserLogin() {
    if (signInWaiting) {
        openExternal(log, signInUrl);
        return;
    }
    std::shared_ptr<oauth::Listener> listener = oauth::openListener();
    if (!listener || !accountClient) {
        signInMessage = "Could not open a port on this computer for the login to come back to.";
        signInMessageColour = colourError;
        log.logError("Login: no loopback port to listen on");
        return;
    }
    const PkceValues pkce = makePkceValues();
    const std::string site = webSiteBase(accountBase());
    const std::string redirect = redirectUri(listener->port);
    signInUrl = authorizationUrl(site, redirect, pkce);
    signInWaiting = true;
    signInMessage.clear();
    signInCancel = makeCancelFlag();
    signInStartedAt = elapsed;
    openExternal(log, signInUrl);
    log.logInfo("Opened the login page in your browser");

    workers.signIn.post([this, client = accountClient.get(), box = accountBox, listener,
                         stop = signInCancel, pkce, site, redirect]() -> Completion {
        auto outcome = std::make_shared<SignInOutcome>();
        if (!stop->load()) {
            outcome->callback = oauth::awaitCallback(*listener, pkce.state, site, *stop);
        }
        oauth::closeListener(*listener);
        if (outcome->callback.answered && !outcome->callback.code.empty()) {
            outcome->exchange = client->exchangeCode(outcome->callback.code, pkce.verifier,
                                                     redirect, outcome->tokens);
            // Kept for this run; saving the login for the next start comes with the account
            // store.
            if (outcome->exchange.kind == ApiErrorKind::Ok) box->write(outcome->tokens);
        }
        return [this, outcome, stop] {
            if (stop == signInCancel) {
                signInWaiting = false;
                signInCancel.reset();
            }
            const oauth::CallbackResult& callback = outcome->callback;
            const bool success = callback.answered && !callback.code.empty() &&
                                 outcome->exchange.kind == ApiErrorKind::Ok;
            if (!success && stop->load()) return;
            if (callback.answered && !callback.code.empty()) {
                online = outcome->exchange.kind != ApiErrorKind::Unreachable ? 1 : 0;
                if (!success) {
                    signInMessage = userMessage(outcome->exchange);
                    signInMessageColour = outcome->exchange.kind == ApiErrorKind::EmailUnverified
                                              ? colourHighlight
                                              : colourError;
                    log.logInfo("Login failed: " + signInMessage);
                    return;
                }
                signInOverlay = false;
                signInState = SignInState::signedIn;
                accountName = outcome->tokens.accountName;
                log.logInfo("Logged in as " + accountName);
                game.friendsNeedBirthDate = false;
                if (!manifestsReady && pendingManifests == 0) fetchManifests(false);
                if (playAfterSignIn) {
                    playAfterSignIn = false;
                    playSelected();
                }
            } else if (callback.answered) {
                if (callback.error == "access_denied") {
                    signInMessage = "The login was cancelled in the browser.";
                    signInMessageColour = colourHighlight;
                } else {
                    signInMessage =
                        "The login didn't go through (" + callback.error + "). Try again.";
                    signInMessageColour = colourError;
                }
                log.logInfo("Login failed in the browser: " + callback.error);
            } else {
                signInMessage =
                    "Nothing came back from the browser, so the login stopped. Try again.";
                signInMessageColour = colourError;
                log.logInfo("Login: timed out waiting for the browser");
            }
        };
    });
}

void LauncherApp::cancelSignIn() {
    raiseCancel(signInCancel);
    signInCancel.reset();
    signInWaiting = false;
}

void LauncherApp::logout() {
    const AccountTokens tokens = accountBox->read();
    accountBox->write({});
    // The saved account file goes with the account store once it exists.
    signInState = SignInState::signedOut;
    log.logInfo("Logged out " + accountName);
    accountName.clear();
    game.friendsNeedBirthDate = false;
    if (tokens.refreshToken.empty() || !isOnline() || !accountClient) return;
    workers.general.post([client = accountClient.get(), tokens]() -> Completion {
        AccountTokens copy = tokens;
        if (copy.accessToken.empty()) client->refreshTokens(copy);
        // The reply is not needed: the player is logged out here whatever the service says.
        client->logout(copy.accessToken, tokens.refreshToken);
        return {};
    });
}

}  // namespace launcher
