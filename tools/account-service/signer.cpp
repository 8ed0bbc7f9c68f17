// The certificate signing key, on libsodium's Ed25519.
#include "signer.h"

#include <sodium.h>

namespace launcher::service {

// Makes an Ed25519 key pair, signs messages with its secret half, and wipes that half on
// destruction.
Signer::Signer() {
    crypto_sign_keypair(publicKey_.data(), secretKey_.data());
}

Signer::~Signer() {
    sodium_memzero(secretKey_.data(), secretKey_.size());
}

std::string Signer::sign(std::string_view message) const {
    std::string signature(crypto_sign_BYTES, '\0');
    // The length output is null because an Ed25519 signature always fills crypto_sign_BYTES, 64
    // bytes.
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         secretKey_.data());
    return signature;
}

}  // namespace launcher::service
