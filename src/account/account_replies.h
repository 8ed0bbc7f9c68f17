// Readers of the account service's 2xx replies. Each takes the whole body and fills its outputs
// only when every rule holds; one bad field fails the whole reply. Internal to account/.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "account/account_client.h"

namespace launcher {

// The token endpoints' reply. `now`: Unix seconds the expiry counts from.
bool readTokensReply(std::string_view body, std::int64_t now, AccountTokens& out);
// The certificate text, checked against the key that was sent and the format asked for.
bool readCertificateReply(std::string_view body, const std::array<std::uint8_t, 32>& identityKey,
                          int version, std::string& certificate);
bool readSocialReply(std::string_view body, std::string& token, std::int64_t& expiresAt);
bool readSkinReply(std::string_view body, SkinInfo& skin);
bool readCapesReply(std::string_view body, std::vector<CapeInfo>& capes, std::string& wearing);

}  // namespace launcher
