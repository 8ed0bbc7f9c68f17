/*
 * Guards the token record with one mutex, orders changes and their persist calls with a second,
 * and shares a running refresh through a third. No lock is held while refresh runs, so it may call
 * read or change itself.
 */
#include "account/account_box.h"

namespace launcher {

AccountTokens AccountBox::read() const {
    std::lock_guard lock(mutex_);
    return tokens_;
}

void AccountBox::write(const AccountTokens& tokens) {
    std::lock_guard lock(mutex_);
    tokens_ = tokens;
}

bool AccountBox::change(const AccountTokens& tokens,
                        const std::function<void(const AccountTokens&)>& persist,
                        const std::string* expectedRefreshToken) {
    // The file write runs outside `mutex_`, so that the UI thread's reads never wait for a disk.
    std::lock_guard changing(changeMutex_);
    {
        // Comparing and replacing under one hold keeps a concurrent write from slipping in
        // between.
        std::lock_guard lock(mutex_);
        if (expectedRefreshToken != nullptr && tokens_.refreshToken != *expectedRefreshToken) {
            return false;
        }
        tokens_ = tokens;
    }
    if (persist) persist(tokens);
    return true;
}

RefreshResult AccountBox::refreshOnce(const std::function<RefreshResult()>& refresh) {
    {
        std::unique_lock lock(refreshMutex_);
        if (refreshing_) {
            // Waits on the count, not on refreshing_: if the count goes from 4 to 5 and another
            // refresh starts before this thread wakes, refreshing_ is true again but 5 still ends
            // the wait.
            const std::uint64_t running = refreshesDone_;
            refreshDone_.wait(lock, [&] { return refreshesDone_ != running; });
            return lastRefresh_;
        }
        refreshing_ = true;
    }
    RefreshResult result = refresh();
    {
        std::lock_guard lock(refreshMutex_);
        lastRefresh_ = result;
        refreshing_ = false;
        ++refreshesDone_;
    }
    refreshDone_.notify_all();
    return result;
}

}  // namespace launcher
