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

}  // namespace launcher
