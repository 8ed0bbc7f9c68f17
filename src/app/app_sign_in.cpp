// The saved login and its refresh at start, the browser sign-in (authorization code with PKCE,
// answered on a loopback listener) and the sign-out. The sign-in job waits on the signIn worker
// for up to ten minutes; its stop flag is the only thing the UI thread shares with it while it
// waits. The account box and the account file change together (AccountBox::change).
#include <memory>

#include "account/account_store.h"
#include "account/sign_in.h"
#include "base/files.h"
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
    std::string saveProblem;  // the login could not be saved (unsavedLoginText), or empty
};

}  // namespace

std::string LauncherApp::accountBase() const {
    if (accountClient) return accountClient->baseUrl();
    return options.apiBase.empty() ? std::string(builtInApiBase()) : options.apiBase;
}

void LauncherApp::openSignInPage() {
    forgetSignInPage();
    signIn.page = openExternalPrivately(log, signIn.url, dataDir);
}

void LauncherApp::forgetSignInPage() {
    std::error_code ec;
    if (!signIn.page.empty()) std::filesystem::remove(signIn.page, ec);
    signIn.page.clear();
}

void LauncherApp::startBrowserLogin() {
    if (signIn.waiting) {
        openSignInPage();
        return;
    }
    std::string noPort = "there is no account server";
    std::shared_ptr<oauth::Listener> listener =
        accountClient ? oauth::openListener(noPort) : nullptr;
    if (!listener) {
        signIn.message = "Could not open a port on this computer for the login to come back to.";
        signIn.messageColour = colourError;
        log.logError("Login: no loopback port to listen on (" + noPort + ")");
        return;
    }
    const PkceValues pkce = makePkceValues();
    const std::string site = webSiteBase(accountBase());
    const std::string redirect = redirectUri(listener->port);
    signIn.url = authorizationUrl(site, redirect, pkce);
    signIn.waiting = true;
    signIn.message.clear();
    signIn.cancel = makeCancelFlag();
    signIn.startedAt = elapsed;
    openSignInPage();
    log.logInfo("Opened the login page in your browser");

    workers.signIn.post([this, client = accountClient.get(), box = accountBox, file = accountFile,
                         listener, stop = signIn.cancel, pkce, site, redirect]() -> Completion {
        auto outcome = std::make_shared<SignInOutcome>();
        if (!stop->load()) {
            outcome->callback = oauth::awaitCallback(*listener, pkce.state, site, *stop);
        }
        oauth::closeListener(*listener);
        if (outcome->callback.answered && !outcome->callback.code.empty()) {
            outcome->exchange = client->exchangeCode(outcome->callback.code, pkce.verifier,
                                                     redirect, outcome->tokens);
            if (outcome->exchange.kind == ApiErrorKind::Ok) {
                box->change(outcome->tokens, [&file, &outcome](const AccountTokens& t) {
                    std::string error;
                    if (!saveAccount(file, t, error)) {
                        outcome->saveProblem = unsavedLoginText(file, error);
                    }
                });
            }
        }
        return [this, outcome, stop] {
            if (stop == signIn.cancel) {
                signIn.waiting = false;
                signIn.cancel.reset();
                forgetSignInPage();
            }
            const oauth::CallbackResult& callback = outcome->callback;
            const bool success = callback.answered && !callback.code.empty() &&
                                 outcome->exchange.kind == ApiErrorKind::Ok;
            if (!success && stop->load()) return;
            if (callback.answered && !callback.code.empty()) {
                online = outcome->exchange.kind != ApiErrorKind::Unreachable ? 1 : 0;
                if (!success) {
                    signIn.message = userMessage(outcome->exchange);
                    signIn.messageColour = outcome->exchange.kind == ApiErrorKind::EmailUnverified
                                              ? colourHighlight
                                              : colourError;
                    log.logInfo("Login failed: " + signIn.message);
                    return;
                }
                signIn.overlay = false;
                signIn.state = SignInState::signedIn;
                signIn.accountName = outcome->tokens.accountName;
                log.logInfo("Logged in as " + signIn.accountName);
                if (!outcome->saveProblem.empty()) log.logError(outcome->saveProblem);
                game.friendsNeedBirthDate = false;
                clearSkinPage();
                fetchSkin();
                if (!play.manifestsReady && play.pendingManifests == 0) fetchManifests(false);
                if (signIn.playAfterSignIn) {
                    signIn.playAfterSignIn = false;
                    playSelected();
                }
            } else if (callback.answered) {
                if (callback.error == "access_denied") {
                    signIn.message = "The login was cancelled in the browser.";
                    signIn.messageColour = colourHighlight;
                } else {
                    signIn.message =
                        "The login didn't go through (" + callback.error + "). Try again.";
                    signIn.messageColour = colourError;
                }
                log.logInfo("Login failed in the browser: " + callback.error);
            } else {
                signIn.message =
                    "Nothing came back from the browser, so the login stopped. Try again.";
                signIn.messageColour = colourError;
                log.logInfo("Login: timed out waiting for the browser");
            }
        };
    });
}

void LauncherApp::openSignInScreen(bool thenPlay) {
    signIn.overlay = true;
    if (thenPlay) signIn.playAfterSignIn = true;
}

void LauncherApp::closeSignInScreen() {
    cancelSignIn();
    signIn.overlay = false;
    signIn.playAfterSignIn = false;
}

void LauncherApp::cancelSignIn() {
    raiseCancel(signIn.cancel);
    signIn.cancel.reset();
    signIn.waiting = false;
    forgetSignInPage();
}

void LauncherApp::logout() {
    const AccountTokens tokens = accountBox->read();
    accountBox->change({}, [this](const AccountTokens&) { forgetAccount(accountFile); });
    signIn.state = SignInState::signedOut;
    log.logInfo("Logged out " + signIn.accountName);
    signIn.accountName.clear();
    game.friendsNeedBirthDate = false;
    clearSkinPage();
    if (tokens.refreshToken.empty() || !isOnline() || !accountClient) return;
    workers.general.post([client = accountClient.get(), tokens]() -> Completion {
        AccountTokens copy = tokens;
        if (copy.accessToken.empty()) client->refreshTokens(copy);
        // The reply is not needed: the player is logged out here whatever the service says.
        client->logout(copy.accessToken, tokens.refreshToken);
        return {};
    });
}

void LauncherApp::loadSavedLogin() {
    const LoadedAccount loaded = loadAccount(accountFile);
    if (loaded.found) {
        accountBox->write(loaded.tokens);
        signIn.accountName = loaded.tokens.accountName;
        signIn.state = SignInState::saved;
    }
    if (!loaded.message.empty()) log.logError(loaded.message);
}

void LauncherApp::refreshAccount() {
    signIn.state = SignInState::saved;
    workers.general.post([this, client = accountClient.get(), box = accountBox,
                          file = accountFile]() -> Completion {
        if (box->read().refreshToken.empty()) return {};
        auto result = std::make_shared<RefreshResult>(refreshLogin(*box, *client, file));
        return [this, result] {
            if (!result->saved) log.logError(unsavedLoginText(accountFile, result->saveError));
            const ApiError& error = result->error;
            online = error.kind != ApiErrorKind::Unreachable ? 1 : 0;
            // A sign-in or a logout since the request went out has decided the state already.
            if (result->superseded ||
                (error.kind == ApiErrorKind::Ok &&
                 accountBox->read().refreshToken != result->tokens.refreshToken)) {
                return;
            }
            if (error.kind == ApiErrorKind::Ok) {
                signIn.state = SignInState::signedIn;
                signIn.accountName = result->tokens.accountName;
                log.logInfo("Logged in as " + signIn.accountName);
                fetchSkin();
            } else if (error.kind == ApiErrorKind::Unreachable) {
                signIn.state = SignInState::savedOffline;
                log.logInfo("Can't reach the account server (" + error.message +
                            "): playing offline");
            } else {
                signIn.state = SignInState::signedOut;
                log.logInfo("The saved login was refused: " + userMessage(error));
                signIn.message =
                    error.kind == ApiErrorKind::LoginExpired ? userMessage(error) : std::string();
                signIn.messageColour = colourHighlight;
            }
        };
    });
}

}  // namespace launcher
