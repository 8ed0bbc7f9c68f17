// The browser sign-in as a job: the loopback listener the browser comes back to, the wait for its
// answer, the exchange of the code for a login and the save of that login. The application opens
// the address and keeps only the completion (what the outcome means for the screens).
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "account/account_box.h"
#include "account/account_client.h"
#include "account/sign_in.h"
#include "net/loopback_listener.h"

namespace launcher {

// A sign-in ready to wait: its listener, PKCE values and the addresses made from them.
struct BrowserSignIn {
    std::shared_ptr<oauth::Listener> listener;  // null when no port could be opened
    std::string listenerError;                  // why, when it is null
    PkceValues pkce;
    std::string site;      // the web site that serves the sign-in pages
    std::string redirect;  // the loopback address the browser comes back to
    std::string url;       // the authorization page the browser opens
};

// What the wait and the exchange gave.
struct BrowserSignInOutcome {
    oauth::CallbackResult callback;
    ApiError exchange;        // the code's exchange (when the callback carried a code)
    AccountTokens tokens;     // with `exchange` Ok: the login, now in the box and the account file
    std::string saveProblem;  // the login could not be saved (unsavedLoginText), or empty

    // The browser came back with a code and the service gave a login for it.
    bool signedIn() const {
        return callback.answered && !callback.code.empty() && exchange.kind == ApiErrorKind::Ok;
    }
};

// Opens the listener on a port the system picks and makes a sign-in for the account server at
// `accountBase`; `listener` stays null when no port could be had, and `listenerError` says why.
BrowserSignIn prepareBrowserSignIn(std::string_view accountBase);

// The job (the signIn worker): waits for the browser (up to ten minutes, or until `stop`), closes
// the listener, exchanges a code for a login and puts it into `box` and `accountFile` together.
BrowserSignInOutcome runBrowserSignIn(const BrowserSignIn& signIn, AccountBox& box,
                                      const AccountClient& client,
                                      const std::filesystem::path& accountFile,
                                      const std::atomic<bool>& stop);

}  // namespace launcher
