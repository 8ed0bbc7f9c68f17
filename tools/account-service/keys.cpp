// The certificate signing key (libsodium's Ed25519) and the self-signed TLS certificate
// (OpenSSL), made at start.
#include "keys.h"

#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sodium.h>

namespace launcher::service {

// Makes the service's two key pairs afresh for each run. A Signer has its pair once constructed
// and signs with it until destroyed, so a signature from one run does not verify with the key of
// the next. makeTlsIdentity() fills a certificate field by field, signs it with its own key and
// exports it as PEM, with one flag carrying any failure to a single check.
Signer::Signer() {
    crypto_sign_keypair(publicKey_.data(), secretKey_.data());
}

Signer::~Signer() {
    sodium_memzero(secretKey_.data(), secretKey_.size());
}

std::string Signer::sign(std::string_view message) const {
    std::string signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         secretKey_.data());
    return signature;
}

namespace {

bool addExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate is both issuer and subject here, as it signs itself.
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension) return false;
    // OpenSSL adds a copy, so our extension is freed either way.
    const bool ok = X509_add_ext(cert, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return ok;
}

}  // namespace

TlsIdentity::~TlsIdentity() {
    // Both calls accept null, so a half-made identity is released correctly too.
    X509_free(certificate);
    EVP_PKEY_free(privateKey);
}

bool makeTlsIdentity(TlsIdentity& out, std::string& error) {
    // `out` must be fresh: pointers it already held would be overwritten without being freed.
    out.privateKey = EVP_EC_gen("P-256");
    out.certificate = X509_new();
    if (!out.privateKey || !out.certificate) {
        error = "OpenSSL could not make a key";
        return false;
    }
    X509* cert = out.certificate;
    BIGNUM* serial = BN_new();
    // 63 bits keep the serial positive and within eight bytes.
    bool ok = serial && BN_rand(serial, 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1 &&
              BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert)) != nullptr;
    BN_free(serial);
    // Versions count from zero, so 2 means X.509 v3, which extensions need.
    ok = ok && X509_set_version(cert, 2) == 1 &&
         X509_gmtime_adj(X509_getm_notBefore(cert), -3600) != nullptr &&
         X509_gmtime_adj(X509_getm_notAfter(cert), 30L * 86400) != nullptr &&
         X509_set_pubkey(cert, out.privateKey) == 1;
    X509_NAME* name = X509_get_subject_name(cert);
    ok = ok &&
         X509_NAME_add_entry_by_txt(
             name, "O", MBSTRING_ASC,
             reinterpret_cast<const unsigned char*>("Brickwald local service"), -1, -1, 0) == 1 &&
         X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                    reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                                    0) == 1 &&
         X509_set_issuer_name(cert, name) == 1;
    // The "hash" identifier is computed from the public key, so this must follow X509_set_pubkey.
    ok = ok && addExtension(cert, NID_basic_constraints, "critical,CA:FALSE") &&
         addExtension(cert, NID_key_usage, "critical,digitalSignature") &&
         addExtension(cert, NID_ext_key_usage, "serverAuth") &&
         addExtension(cert, NID_subject_key_identifier, "hash") &&
         addExtension(cert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    // Signing comes last because the signature covers every field set above.
    ok = ok && X509_sign(cert, out.privateKey, EVP_sha256()) > 0;
    if (!ok) {
        error = "OpenSSL could not make the certificate";
        return false;
    }
    BIO* bio = BIO_new(BIO_s_mem());
    if (!bio || PEM_write_bio_X509(bio, cert) != 1) {
        BIO_free(bio);
        error = "OpenSSL could not write the certificate";
        return false;
    }
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    // The data belongs to the BIO and must be copied before it is freed.
    out.pem.assign(data, static_cast<std::size_t>(length));
    BIO_free(bio);
    return true;
}

}  // namespace launcher::service
