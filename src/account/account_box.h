// The account record shared between the UI thread and the jobs that use the login.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "account/account_client.h"
#include "account/account_tokens.h"

namespace launcher {

// What a refresh of the login gave: the outcome of the service's answer and, with Ok, the new
// record. `superseded`: while the request was out, the record in the box was replaced (a new
// sign-in) or emptied (a logout), so the answer was not kept and belongs to nobody.
struct RefreshResult {
    ApiError error;
    AccountTokens tokens;
    bool superseded = false;
    // Whether the new record reached the account file (true when nothing had to be written) and,
    // when it did not, why; the login then lasts for this run only. The caller logs it
    // (unsavedLoginText).
    bool saved = true;
    std::string saveError;
};

// Read and written whole under its mutex. Held through std::shared_ptr by the application and
// every job that needs the account.
//
// Changes that also reach the account file go through `change`, which keeps the box and the file
// in the same order. Refreshes go through `refreshOnce`: the service rotates the refresh token on
// every use, so a second refresh of the same token would end the login; a caller that comes
// while a refresh is out waits for it and takes its result instead.
class AccountBox {
public:
    AccountTokens read() const;
    void write(const AccountTokens& tokens);

    // Puts `tokens` into the box and then runs `persist` with them (the file write), both under
    // one lock that every `change` takes, so the file ends holding what the box last got. With a
    // non-null `expectedRefreshToken` nothing happens (false) unless the box still holds that
    // refresh token.
    bool change(const AccountTokens& tokens,
                const std::function<void(const AccountTokens&)>& persist,
                const std::string* expectedRefreshToken = nullptr);

    // Runs `refresh` unless another thread is running one; then waits for that one to end and
    // returns its result without a request of its own. Blocks: worker threads only.
    RefreshResult refreshOnce(const std::function<RefreshResult()>& refresh);

private:
    mutable std::mutex mutex_;
    AccountTokens tokens_;

    std::mutex changeMutex_;  // held across a change's file write

    std::mutex refreshMutex_;
    std::condition_variable refreshDone_;
    bool refreshing_ = false;
    std::uint64_t refreshesDone_ = 0;
    RefreshResult lastRefresh_;
};

}  // namespace launcher
