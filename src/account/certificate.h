// The player certificate issued by the account service, as far as the launcher reads it.
//
// Travels as standard base64 of: "BWPC", format (1-3), one opaque byte, issued-at and
// expires-at (int64 little-endian Unix seconds), 16 opaque bytes, the 32-byte identity public
// key, the name length n (3-16) and the name (ASCII letters, digits, "_"); formats 2 and 3 add
// the arm model byte (0 classic, 1 slim) and the 32-byte skin id, format 3 the 32-byte cape id;
// a 64-byte signature ends it. The launcher passes the text on unchanged and does not check the
// signature.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace launcher {

struct PlayerCertificate {
    std::string name;
    std::int64_t issuedAt = 0;   // Unix seconds
    std::int64_t expiresAt = 0;  // Unix seconds
    std::array<std::uint8_t, 32> identityKey{};
    int version = 0;     // the format, 1 to 3
    std::string skinId;  // 64 lower-case hex digits; empty for format 1 or an all-zero id
    bool slim = false;   // the arm model byte is 1
    std::string capeId;  // like skinId, format 3 only
};

// Size of the decoded certificate for each format, without the name.
inline constexpr std::size_t kCertificateBaseSize[] = {0, 135, 168, 200};
inline constexpr std::size_t kCertificateMinSize = 138;
inline constexpr std::size_t kCertificateMaxSize = 216;

// True when the text decodes strictly and passes every check of the layout.
bool readCertificate(std::string_view text, PlayerCertificate& out);

}  // namespace launcher
