// A self-signed TLS certificate for 127.0.0.1 and localhost, made at start.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <string>

namespace launcher::service {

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
