// Digests, Ed25519 checks and the BLAKE2b EdDSA key pair on libsodium.
#include "crypto/crypto.h"

#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "crypto/random.h"

namespace launcher {
namespace {

static_assert(sizeof(crypto_hash_sha512_state) <= 256, "Sha512Stream state buffer too small");

// libsodium must be initialised once before its generic functions are used; sodium_init is
// thread-safe and cheap after the first call.
void ensureSodium() {
    static const bool ready = [] {
        if (sodium_init() < 0) {
            std::fputs("libsodium could not be initialised\n", stderr);
            std::abort();
        }
        return true;
    }();
    (void)ready;
}

crypto_hash_sha512_state* sha512State(std::uint8_t* buffer) {
    return reinterpret_cast<crypto_hash_sha512_state*>(buffer);
}

}  // namespace

Sha512Digest sha512(Bytes data) {
    Sha512Digest digest{};
    crypto_hash_sha512(digest.data(), data.data(), data.size());
    return digest;
}

Sha256Digest sha256(Bytes data) {
    Sha256Digest digest{};
    crypto_hash_sha256(digest.data(), data.data(), data.size());
    return digest;
}

Sha512Stream::Sha512Stream() {
    reset();
}

Sha512Stream::~Sha512Stream() {
    sodium_memzero(state_, sizeof state_);
}

void Sha512Stream::reset() {
    crypto_hash_sha512_init(sha512State(state_));
}

void Sha512Stream::add(Bytes data) {
    crypto_hash_sha512_update(sha512State(state_), data.data(), data.size());
}

Sha512Digest Sha512Stream::finish() {
    Sha512Digest digest{};
    crypto_hash_sha512_final(sha512State(state_), digest.data());
    sodium_memzero(state_, sizeof state_);
    return digest;
}

std::optional<Sha512Digest> sha512File(const std::filesystem::path& path,
                                       const std::atomic<bool>* cancel) {
    constexpr std::size_t kBlock = 1 << 20;
    // std::ifstream opens wide paths on Windows; reads of a whole block bypass its own buffer.
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::vector<char> block(kBlock);
    Sha512Stream stream;
    for (;;) {
        file.read(block.data(), kBlock);
        std::size_t got = static_cast<std::size_t>(file.gcount());
        if (file.bad()) return std::nullopt;
        if (got > 0) stream.add(std::string_view(block.data(), got));
        if (cancel && cancel->load(std::memory_order_relaxed)) return std::nullopt;
        if (got < kBlock) break;
    }
    return stream.finish();
}

bool ed25519Verify(Bytes signature, Bytes publicKey, Bytes message) {
    if (signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES) {
        return false;
    }
    ensureSodium();
    return crypto_sign_verify_detached(signature.data(), message.data(), message.size(),
                                       publicKey.data()) == 0;
}

KeyPair makeKeyPair(const std::array<std::uint8_t, 32>& seed) {
    KeyPair pair;
    ensureSodium();
    pair.seed = seed;
    std::uint8_t hash[64];
    crypto_generichash_blake2b(hash, sizeof hash, seed.data(), seed.size(), nullptr, 0);
    // crypto_scalarmult_ed25519_base clamps the scalar the EdDSA way: the low three bits of byte 0
    // cleared, bit 7 of byte 31 cleared and bit 6 set.
    std::uint8_t scalar[32];
    for (int i = 0; i < 32; ++i)
        scalar[i] = hash[i];
    if (crypto_scalarmult_ed25519_base(pair.publicKey.data(), scalar) != 0) {
        // Only the identity point fails, which a clamped scalar cannot give.
        std::fputs("edwards25519 base point multiplication failed\n", stderr);
        std::abort();
    }
    sodium_memzero(hash, sizeof hash);
    sodium_memzero(scalar, sizeof scalar);
    std::copy(seed.begin(), seed.end(), pair.secretKey.begin());
    std::copy(pair.publicKey.begin(), pair.publicKey.end(), pair.secretKey.begin() + 32);
    return pair;
}

KeyPair newKeyPair() {
    std::array<std::uint8_t, 32> seed;
    secureRandom(seed.data(), seed.size());
    KeyPair pair = makeKeyPair(seed);
    wipe(seed.data(), seed.size());
    return pair;
}

void wipe(void* data, std::size_t length) {
    sodium_memzero(data, length);
}

}  // namespace launcher
