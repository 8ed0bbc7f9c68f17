// Builds player certificates for the tests.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "crypto/encoding.h"

namespace launcher::testing {

struct CertificateParts {
    int version = 1;
    std::string name = "Ann";
    std::int64_t issuedAt = 1700000000;
    std::int64_t expiresAt = 1700086400;
    std::array<std::uint8_t, 32> key{};
    std::uint8_t model = 0;
    std::array<std::uint8_t, 32> skin{};
    std::array<std::uint8_t, 32> cape{};
};

// Writes the layout in order; the length of the name shifts everything after it. Format 1 with
// "Ann" takes 71 bytes up to the name, 3 for it and 64 at the end, 138 in all.
inline std::string certificateBytes(const CertificateParts& p) {
    std::string out = "BWPC";
    out += static_cast<char>(p.version);
    out += '\x07';
    for (std::int64_t value : {p.issuedAt, p.expiresAt}) {
        // Lowest byte first, so -5 becomes FB followed by seven FF.
        for (int i = 0; i < 8; ++i)
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    out += std::string(16, '\x5A');
    out.append(reinterpret_cast<const char*>(p.key.data()), p.key.size());
    out += static_cast<char>(p.name.size());
    out += p.name;
    // Each format extends the one before: 2 adds the arm model and skin (33 bytes), 3 the cape (32
    // more).
    if (p.version >= 2) {
        out += static_cast<char>(p.model);
        out.append(reinterpret_cast<const char*>(p.skin.data()), p.skin.size());
    }
    if (p.version >= 3) out.append(reinterpret_cast<const char*>(p.cape.data()), p.cape.size());
    out += std::string(64, '\x33');
    return out;
}

inline std::string certificateText(const CertificateParts& p) {
    return base64Encode(asBytes(certificateBytes(p)));
}

}  // namespace launcher::testing
