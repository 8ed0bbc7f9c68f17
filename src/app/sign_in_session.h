// The login as the screens show it and the sign-in screen: whether somebody is signed in (and
// how sure that is), the sign-in screen over the window, the browser sign-in that waits, and the
// screen's status line. Only sign_in_session.cpp writes it; LauncherApp posts the jobs
// (app_sign_in.cpp) and calls the operations; the screens and tests read view().
#pragma once

#include <filesystem>
#include <string>

#include "account/account_box.h"
#include "account/browser_sign_in.h"
#include "base/task_worker.h"
#include "screens/screens.h"

namespace launcher {

class LauncherLog;

struct SignInRecord {
    SignInPhase phase = SignInPhase::signedOut;
    std::string accountName;
    bool overlay = false;  // the sign-in screen is shown
    bool playAfterSignIn = false;
    bool waiting = false;  // a browser sign-in was started and has not finished
    std::string url;       // its authorization page, to open again on request
    // The owner-only page that sends the browser on to `url` where the address itself would be
    // on a command line (Linux); deleted when the sign-in ends. Empty when there is none.
    std::filesystem::path page;
    StatusLine message;    // the sign-in screen's status line; empty shows nothing
    double startedAt = 0;  // frame time when the waiting sign-in began
    CancelFlag cancel;     // the running sign-in's stop flag; empty when none runs
};

class SignInSession {
public:
    explicit SignInSession(LauncherLog& log) : log_(log) {}
    SignInSession(const SignInSession&) = delete;
    SignInSession& operator=(const SignInSession&) = delete;

    const SignInRecord& view() const { return record_; }

    // --- The login ---
    // A saved login was read at start: its name shows while it is checked.
    void loginLoaded(const std::string& accountName);
    // The saved login is being refreshed (or checked again).
    void refreshPosted() { record_.phase = SignInPhase::saved; }
    // The saved login's refresh came back; true when it is signed in now. A refresh overtaken
    // by a sign-in or a logout (`superseded`) changes nothing.
    bool refreshAnswered(const RefreshResult& result, bool superseded);
    // The saved login is kept but cannot be checked: playing offline.
    void keepOffline() { record_.phase = SignInPhase::savedOffline; }
    // Signed in (by the browser sign-in or the tests' login) as `accountName`.
    void signedIn(const std::string& accountName);
    // The service no longer takes the login: signed out (the name stays until the next one).
    void loginEnded() { record_.phase = SignInPhase::signedOut; }
    // The sign-in screen's status line.
    void say(StatusLine message) { record_.message = std::move(message); }
    // The player logged out.
    void loggedOut();

    // --- The sign-in screen ---
    // Shows it; Play goes on after a successful sign-in when `thenPlay`.
    void open(bool thenPlay);
    // Leaves it, stopping a waiting sign-in.
    void close();
    // Play was to go on after the sign-in: whether it was (asked once).
    bool takePlayAfterSignIn();

    // --- The browser sign-in ---
    // A sign-in was started at frame time `now`: its stop flag.
    CancelFlag started(const std::string& url, double now);
    // The forwarding page opened for it (empty when the address went straight to the browser);
    // the one an earlier opening left was forgotten first.
    void pageOpened(const std::filesystem::path& page);
    // Deletes the forwarding page, if any.
    void forgetPage();
    // Stops a waiting sign-in: raises its stop flag and lets it go.
    void cancel();
    // No port could be opened for the browser to come back to.
    void couldNotListen(const std::string& reason);
    // The sign-in job with stop flag `stop` ended with `outcome`; the outcome is shown unless it
    // was stopped. True when it signed in.
    bool finished(const CancelFlag& stop, const BrowserSignInOutcome& outcome);

private:
    LauncherLog& log_;
    SignInRecord record_;
};

}  // namespace launcher
