// The login the launcher holds for the player's account.
#pragma once

#include <cstdint>
#include <string>

namespace launcher {

// All four texts empty and expiresAt 0 means that nobody is signed in.
struct AccountTokens {
    std::string accessToken;     // 1 to 4095 bytes, sent as a bearer token
    std::string refreshToken;    // 1 to 4095 bytes, the long-lived credential
    std::string accountId;       // may be empty
    std::string accountName;     // 1 to 32 bytes, without control characters
    std::int64_t expiresAt = 0;  // Unix seconds at which accessToken stops working
};

}  // namespace launcher
