// Digests, signature checks and the identity key pair, on libsodium.
//
// All functions are reentrant and keep no state between calls.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace launcher {

using Bytes = std::span<const std::uint8_t>;
using Sha512Digest = std::array<std::uint8_t, 64>;
using Sha256Digest = std::array<std::uint8_t, 32>;

inline Bytes asBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

Sha512Digest sha512(Bytes data);
inline Sha512Digest sha512(std::string_view data) {
    return sha512(asBytes(data));
}
Sha256Digest sha256(Bytes data);
inline Sha256Digest sha256(std::string_view data) {
    return sha256(asBytes(data));
}

// Streaming SHA-512. finish() wipes the state; the object may be started again with reset().
class Sha512Stream {
public:
    Sha512Stream();
    ~Sha512Stream();
    Sha512Stream(const Sha512Stream&) = delete;
    Sha512Stream& operator=(const Sha512Stream&) = delete;
    void reset();
    void add(Bytes data);
    void add(std::string_view data) { add(asBytes(data)); }
    Sha512Digest finish();

private:
    alignas(16) std::uint8_t state_[256];  // crypto_hash_sha512_state (208 bytes) fits
};

// SHA-512 of a whole file, read in 1 MiB blocks through one buffer. Empty when the file cannot
// be opened or read, or when `cancel` is set after a block.
std::optional<Sha512Digest> sha512File(const std::filesystem::path& path,
                                       const std::atomic<bool>* cancel = nullptr);

// Ed25519 (RFC 8032) check of a 64-byte signature with a 32-byte public key. Strict: small-order
// keys and R values and non-canonical encodings are refused as well as bad signatures.
bool ed25519Verify(Bytes signature, Bytes publicKey, Bytes message);

// The player's identity: EdDSA over edwards25519 with BLAKE2b-512 as the hash.
struct KeyPair {
    std::array<std::uint8_t, 32> seed{};
    std::array<std::uint8_t, 64> secretKey{};  // seed followed by publicKey
    std::array<std::uint8_t, 32> publicKey{};
};

KeyPair makeKeyPair(const std::array<std::uint8_t, 32>& seed);
KeyPair newKeyPair();

// Zeroes a secret in a way the compiler does not remove.
void wipe(void* data, std::size_t length);

}  // namespace launcher
