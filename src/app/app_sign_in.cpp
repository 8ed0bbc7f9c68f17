// The application's side of the login (the state is sign_in_session.cpp): the saved login and
// its refresh at start, the browser sign-in job (account/browser_sign_in) and its completion,
// and the sign-out. The sign-in job waits on the signIn worker for up to ten minutes; its stop
// flag is the only thing the UI thread shares with it while it waits. The account box and the
// account file change together (AccountBox::change).
#include <memory>

#include "account/account_store.h"
#include "account/browser_sign_in.h"
#include "app/launcher_app.h"
#include "base/files.h"
#include "settings/build_settings.h"

namespace launcher {

std::string LauncherApp::accountBase() const {
    if (accountClient) return accountClient->baseUrl();
    return options.apiBase.empty() ? std::string(builtInApiBase()) : options.apiBase;
}

void LauncherApp::openSignInPage() {
    signIn.forgetPage();
    signIn.pageOpened(openExternalPrivately(log, signIn.view().url, dataDir));
}

void LauncherApp::startBrowserLogin() {
    if (signIn.view().waiting) {
        openSignInPage();
        return;
    }
    auto prepared = std::make_shared<BrowserSignIn>(prepareBrowserSignIn(accountBase()));
    if (!prepared->listener || !accountClient) {
        signIn.couldNotListen(accountClient ? prepared->listenerError
                                            : std::string("there is no account server"));
        return;
    }
    const CancelFlag stop = signIn.started(prepared->url, elapsed);
    openSignInPage();
    log.logInfo("Opened the login page in your browser");

    workers.signIn.post([this, client = accountClient.get(), box = accountBox, file = accountFile,
                         prepared, stop]() -> Completion {
        auto outcome = std::make_shared<BrowserSignInOutcome>(
            runBrowserSignIn(*prepared, *box, *client, file, *stop));
        return [this, outcome, stop] { finishBrowserLogin(stop, *outcome); };
    });
}

void LauncherApp::finishBrowserLogin(const CancelFlag& stop, const BrowserSignInOutcome& outcome) {
    const bool exchanged = outcome.callback.answered && !outcome.callback.code.empty();
    if (exchanged && (outcome.signedIn() || !stop->load())) {
        connectivity.note(outcome.exchange.kind);
    }
    if (!signIn.finished(stop, outcome)) return;
    if (!outcome.saveProblem.empty()) log.logError(outcome.saveProblem);
    play.forgetFriendsNotice();
    skin.clear();
    fetchSkin();
    if (!play.view().manifestsReady && play.view().pendingManifests == 0) fetchManifests(false);
    if (signIn.takePlayAfterSignIn()) playSelected();
}

void LauncherApp::logout() {
    const AccountTokens tokens = accountBox->read();
    accountBox->change({}, [this](const AccountTokens&) { forgetAccount(accountFile); });
    signIn.loggedOut();
    play.forgetFriendsNotice();
    skin.clear();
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
        signIn.loginLoaded(loaded.tokens.accountName);
    }
    if (!loaded.message.empty()) log.logError(loaded.message);
}

void LauncherApp::refreshAccount() {
    signIn.refreshPosted();
    workers.general.post([this, client = accountClient.get(), box = accountBox,
                          file = accountFile]() -> Completion {
        if (box->read().refreshToken.empty()) return {};
        auto result = std::make_shared<RefreshResult>(refreshLogin(*box, *client, file));
        return [this, result] {
            if (!result->saved) log.logError(unsavedLoginText(accountFile, result->saveError));
            connectivity.note(result->error.kind);
            // A sign-in or a logout since the request went out has decided the state already.
            const bool superseded = result->superseded || (result->error.kind == ApiErrorKind::Ok &&
                                                           accountBox->read().refreshToken !=
                                                               result->tokens.refreshToken);
            if (signIn.refreshAnswered(*result, superseded)) fetchSkin();
        };
    });
}

}  // namespace launcher
