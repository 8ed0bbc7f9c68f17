// The account record shared between the UI thread and the jobs that use the login.
#pragma once

#include <mutex>

#include "account/account_tokens.h"

namespace launcher {

// Read and written whole under its mutex. Held through std::shared_ptr by the application and
// every job that needs the account.
class AccountBox {
public:
    AccountTokens read() const;
    void write(const AccountTokens& tokens);

private:
    mutable std::mutex mutex_;
    AccountTokens tokens_;
};

}  // namespace launcher
