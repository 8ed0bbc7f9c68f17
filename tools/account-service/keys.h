// Keys made at start-up and kept only in memory: the Ed25519 key that signs player certificates
// and the self-signed TLS identity for --https. Secret halves are wiped or freed with their
// objects.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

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

struct TlsIdentity {
    X509* certificate = nullptr;
    EVP_PKEY* privateKey = nullptr;
    std::string pem;  // the certificate (not the key), for clients to trust

    TlsIdentity() = default;
    ~TlsIdentity();
    TlsIdentity(const TlsIdentity&) = delete;
    TlsIdentity& operator=(const TlsIdentity&) = delete;
};

// An EC P-256 key and a certificate valid from an hour ago for 30 days, with the subject
// alternative names IP 127.0.0.1 and DNS localhost.
bool makeTlsIdentity(TlsIdentity& out, std::string& error);

}  // namespace launcher::service
