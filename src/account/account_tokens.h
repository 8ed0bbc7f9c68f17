// The login the launcher holds for the player's account.
#pragma once

#include <cstdint>
#include <string>

namespace launcher {

// All four texts empty and expiresAt 0 means that nobody is signed in.
struct AccountTokens {
    std::string accessToken;     // sent as a bearer token; never stored on disk
    std::string refreshToken;    // the long-lived credential
    std::string accountId;       // may be empty
    std::string accountName;     // display name, cleaned, at most 32 bytes
    std::int64_t expiresAt = 0;  // Unix seconds at which accessToken stops working
};

}  // namespace launcher
