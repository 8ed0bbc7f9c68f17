// The login's and the sign-in screen's state and their operations (see sign_in_session.h).
#include "app/sign_in_session.h"

#include <system_error>

#include "base/log.h"

namespace launcher {

// Turns the answers of the login jobs and the browser sign-in into one record that the screens
// read. A saved login starts as saved; the refresh answer moves it to signedIn, savedOffline or
// signedOut. A browser sign-in runs from started(), which hands out a stop flag, to finished(),
// which takes the same flag back to tell the current attempt from one already let go. cancel()
// raises and drops that flag, so a late answer can't disturb a newer attempt.
void SignInSession::loginLoaded(const std::string& accountName) {
    record_.accountName = accountName;
    record_.phase = SignInPhase::saved;
}

bool SignInSession::refreshAnswered(const RefreshResult& result, bool superseded) {
    if (superseded) return false;
    const ApiError& error = result.error;
    if (error.kind == ApiErrorKind::Ok) {
        signedIn(result.tokens.accountName);
        return true;
    }
    // An unreachable server says nothing about the login itself, so it is kept for offline play;
    // every other error below counts as a refusal and signs out.
    if (error.kind == ApiErrorKind::Unreachable) {
        record_.phase = SignInPhase::savedOffline;
        log_.logInfo("Can't reach the account server (" + error.message + "): playing offline");
        return false;
    }
    record_.phase = SignInPhase::signedOut;
    log_.logInfo("The saved login was refused: " + userMessage(error));
    // Only an expired login is explained on the screen. Other refusals clear the line, replacing
    // any older message, and are found in the log alone.
    record_.message = {
        error.kind == ApiErrorKind::LoginExpired ? userMessage(error) : std::string(),
        Tone::notice};
    return false;
}

void SignInSession::signedIn(const std::string& accountName) {
    record_.phase = SignInPhase::signedIn;
    record_.accountName = accountName;
    log_.logInfo("Logged in as " + accountName);
}

void SignInSession::loggedOut() {
    record_.phase = SignInPhase::signedOut;
    // Logged before the name is cleared, or the line would name nobody.
    log_.logInfo("Logged out " + record_.accountName);
    record_.accountName.clear();
}

void SignInSession::open(bool thenPlay) {
    record_.overlay = true;
    // Only ever raised here: open(false) after open(true) keeps the pending Play. close() or
    // takePlayAfterSignIn() clears it.
    if (thenPlay) record_.playAfterSignIn = true;
}

void SignInSession::close() {
    cancel();
    record_.overlay = false;
    record_.playAfterSignIn = false;
}

bool SignInSession::takePlayAfterSignIn() {
    const bool play = record_.playAfterSignIn;
    record_.playAfterSignIn = false;
    return play;
}

CancelFlag SignInSession::started(const std::string& url, double now) {
    record_.url = url;
    record_.waiting = true;
    record_.message = {};
    // A new flag for each attempt, as finished() recognises the current attempt by the flag
    // itself.
    record_.cancel = makeCancelFlag();
    record_.startedAt = now;
    return record_.cancel;
}

void SignInSession::pageOpened(const std::filesystem::path& page) {
    record_.page = page;
}

void SignInSession::forgetPage() {
    std::error_code ec;
    // The error code overload keeps a failed delete from throwing; the path is forgotten either
    // way.
    if (!record_.page.empty()) std::filesystem::remove(record_.page, ec);
    record_.page.clear();
}

void SignInSession::cancel() {
    raiseCancel(record_.cancel);
    record_.cancel.reset();
    record_.waiting = false;
    forgetPage();
}

void SignInSession::couldNotListen(const std::string& reason) {
    record_.message = {"Could not open a port on this computer for the login to come back to.",
                       Tone::error};
    log_.logError("Login: no loopback port to listen on (" + reason + ")");
}

bool SignInSession::finished(const CancelFlag& stop, const BrowserSignInOutcome& outcome) {
    // This compares which flag it is, not whether it is raised. After cancel() the record's flag
    // is empty, and after another started() it is a different one, so the old job leaves the
    // waiting state and page alone.
    if (stop == record_.cancel) {
        record_.waiting = false;
        record_.cancel.reset();
        forgetPage();
    }
    const oauth::CallbackResult& callback = outcome.callback;
    // A stopped attempt ends without a message, but one that had already signed in still counts.
    if (!outcome.signedIn() && stop->load()) return false;
    if (callback.answered && !callback.code.empty()) {
        // The browser brought back a code, but exchanging it for a login failed.
        if (!outcome.signedIn()) {
            record_.message = {userMessage(outcome.exchange),
                               outcome.exchange.kind == ApiErrorKind::EmailUnverified
                                   ? Tone::notice
                                   : Tone::error};
            log_.logInfo("Login failed: " + record_.message.text);
            return false;
        }
        // playAfterSignIn stays set when the screen closes, for takePlayAfterSignIn() to read
        // afterwards.
        record_.overlay = false;
        signedIn(outcome.tokens.accountName);
        return true;
    }
    if (callback.answered) {
        if (callback.error == "access_denied") {
            record_.message = {"The login was cancelled in the browser.", Tone::notice};
        } else {
            record_.message = {"The login didn't go through (" + callback.error + "). Try again.",
                               Tone::error};
        }
        log_.logInfo("Login failed in the browser: " + callback.error);
    } else {
        record_.message = {"Nothing came back from the browser, so the login stopped. Try again.",
                           Tone::error};
        log_.logInfo("Login: timed out waiting for the browser");
    }
    return false;
}

}  // namespace launcher
