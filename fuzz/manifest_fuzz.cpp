// parseManifest reads documents from the network. The first input byte picks the mode:
// even: the rest is the whole document, checked with a fixed trusted key;
// odd:  the rest is an entry text, signed with that key and wrapped in a one-element manifest,
//       so the entry rules behind the signature check are reached as well.
// No crash, and every accepted release keeps the promises the launcher relies on.
#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "crypto/encoding.h"
#include "net/url.h"
#include "release/release_entry.h"

namespace {

using namespace launcher;

void check(bool condition) {
    if (!condition) std::abort();
}

// A fixed, publicly known key pair: the fuzzer needs signatures, not secrecy.
struct FuzzKey {
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    std::vector<TrustedKey> trusted;
    FuzzKey() {
        if (sodium_init() < 0) std::abort();
        unsigned char seed[crypto_sign_SEEDBYTES];
        for (std::size_t i = 0; i < sizeof seed; ++i)
            seed[i] = static_cast<unsigned char>(i);
        crypto_sign_seed_keypair(publicKey, secretKey, seed);
        TrustedKey key;
        key.keyId = 7;
        std::copy(publicKey, publicKey + 32, key.publicKey.begin());
        trusted.push_back(key);
    }
};

const FuzzKey& fuzzKey() {
    static const FuzzKey key;
    return key;
}

std::string signedManifest(std::string_view entry) {
    const FuzzKey& key = fuzzKey();
    std::string message = releaseSignedMessage(entry);
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), key.secretKey);
    nlohmann::json element = {{"entry", std::string(entry)},
                              {"signature", base64Encode(Bytes(signature, sizeof signature))},
                              {"key_id", 7},
                              {"download", "https://downloads.brickwald.example/build.tar.gz"}};
    nlohmann::json document = {{"entries", nlohmann::json::array({element})}};
    return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string document = (data[0] & 1) ? signedManifest(rest) : std::string(rest);
    Manifest manifest = parseManifest(document, "game", "linux-x64", "release", fuzzKey().trusted);
    if (!manifest.understood) check(manifest.problems.empty() && manifest.releases.empty());
    for (std::size_t i = 0; i < manifest.releases.size(); ++i) {
        const Release& r = manifest.releases[i];
        check(r.kind == "game" && r.channel == "release" && r.keyId == 7);
        check(r.files.count("linux-x64") == 1 && r.file.name == r.files.at("linux-x64").name);
        check(isAllowedUrl(r.download));
        if (i > 0) {
            check(manifest.releases[i - 1].version != r.version);
        }
    }
    return 0;
}
