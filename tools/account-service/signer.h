// An Ed25519 key pair made at start-up, kept only in memory: the key that signs player
// certificates. The secret half is wiped when the object goes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace launcher::service {

class Signer {
public:
    Signer();  // a new random key pair
    ~Signer();
    Signer(const Signer&) = delete;
    Signer& operator=(const Signer&) = delete;

    const std::array<std::uint8_t, 32>& publicKey() const { return publicKey_; }
    // The 64-byte detached signature of `message`.
    std::string sign(std::string_view message) const;

private:
    std::array<std::uint8_t, 32> publicKey_{};
    std::array<std::uint8_t, 64> secretKey_{};
};

}  // namespace launcher::service
