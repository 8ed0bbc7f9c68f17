// Ed25519 checks against RFC 8032, Wycheproof and the "Taming the many EdDSAs" edge cases, and
// the BLAKE2b EdDSA identity key pair.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crypto/crypto.h"
#include "crypto/encoding.h"

namespace launcher {
namespace {

std::vector<std::uint8_t> hexBytes(std::string_view hex) {
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(hex.size() % 2 == 0 && fromHex(hex, hex.size() / 2, bytes)) << hex;
    return bytes;
}

nlohmann::json loadTestData(const std::string& name) {
    const std::string path = std::string(BRICKWALD_TESTDATA_DIR) + "/ed25519/" + name;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str(), nullptr, false);
}

struct Vector {
    const char* publicKey;
    const char* message;
    const char* signature;
};

// RFC 8032 section 7.1, tests 1 to 3.
const Vector kRfc8032[] = {
    {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b"
     "4"
     "6bd25bf5f0595bbe24655141438e7a100b"},
    {"3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11"
     "d"
     "8c387b2eaeb4302aeeb00d291612bb0c00"},
    {"fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc"
     "6"
     "594a7c15e9716ed28dc027beceea1ec40a"},
};

bool verify(const Vector& v) {
    return ed25519Verify(hexBytes(v.signature), hexBytes(v.publicKey), hexBytes(v.message));
}

TEST(Ed25519, AcceptsRfc8032Vectors) {
    for (const Vector& v : kRfc8032)
        EXPECT_TRUE(verify(v)) << v.publicKey;
}

TEST(Ed25519, RejectsChangedMessageKeyOrSignature) {
    const Vector& v = kRfc8032[2];
    std::vector<std::uint8_t> key = hexBytes(v.publicKey);
    std::vector<std::uint8_t> message = hexBytes(v.message);
    std::vector<std::uint8_t> signature = hexBytes(v.signature);

    std::vector<std::uint8_t> otherMessage = message;
    otherMessage[0] ^= 1;
    EXPECT_FALSE(ed25519Verify(signature, key, otherMessage));
    EXPECT_FALSE(ed25519Verify(signature, hexBytes(kRfc8032[1].publicKey), message));
    for (std::size_t at : {0u, 31u, 32u, 63u}) {
        std::vector<std::uint8_t> bad = signature;
        bad[at] ^= 0x40;
        EXPECT_FALSE(ed25519Verify(bad, key, message)) << "byte " << at;
    }
    // Wrong lengths are refused, not read past.
    EXPECT_FALSE(ed25519Verify(Bytes(signature).first(63), key, message));
    EXPECT_FALSE(ed25519Verify(signature, Bytes(key).first(31), message));
}

TEST(Ed25519, RejectsSRaisedByTheGroupOrder) {
    // L = 2^252 + 27742317777372353535851937790883648493, little-endian.
    const std::vector<std::uint8_t> order =
        hexBytes("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
    for (const Vector& v : kRfc8032) {
        std::vector<std::uint8_t> signature = hexBytes(v.signature);
        unsigned carry = 0;
        for (std::size_t i = 0; i < 32; ++i) {
            unsigned sum = signature[32 + i] + order[i] + carry;
            signature[32 + i] = static_cast<std::uint8_t>(sum);
            carry = sum >> 8;
        }
        ASSERT_EQ(carry, 0u);
        // S + L satisfies the group equation just as S does; only the range check refuses it.
        EXPECT_FALSE(ed25519Verify(signature, hexBytes(v.publicKey), hexBytes(v.message)))
            << v.publicKey;
    }
}

TEST(Ed25519, WycheproofVerdicts) {
    nlohmann::json data = loadTestData("ed25519_test.json");
    ASSERT_FALSE(data.is_discarded()) << "test vectors not found under " << BRICKWALD_TESTDATA_DIR;
    int checked = 0;
    int acceptable = 0;
    for (const auto& group : data["testGroups"]) {
        const std::vector<std::uint8_t> key = hexBytes(group["publicKey"]["pk"].get<std::string>());
        for (const auto& test : group["tests"]) {
            const std::string result = test["result"].get<std::string>();
            const bool verdict = ed25519Verify(hexBytes(test["sig"].get<std::string>()), key,
                                               hexBytes(test["msg"].get<std::string>()));
            ++checked;
            if (result == "acceptable") {
                // Either verdict is allowed; note it so a new file version shows up in the log.
                ++acceptable;
                std::cout << "tcId " << test["tcId"] << " acceptable, verdict " << verdict << "\n";
                continue;
            }
            EXPECT_EQ(verdict, result == "valid")
                << "tcId " << test["tcId"] << " (" << test["comment"] << ")";
        }
    }
    EXPECT_EQ(checked, data["numberOfTests"].get<int>());
    RecordProperty("acceptable", acceptable);
}

TEST(Ed25519, SpeccheckCasesGetStrictVerdicts) {
    nlohmann::json cases = loadTestData("ed25519-speccheck_cases.json");
    ASSERT_FALSE(cases.is_discarded()) << "test vectors not found under " << BRICKWALD_TESTDATA_DIR;
    ASSERT_EQ(cases.size(), 12u);
    // A verifier that refuses small-order keys and R values, non-canonical encodings and S >= L,
    // and compares R without the cofactor, accepts only case 3.
    const bool expected[12] = {
        false,  // 0: S = 0, small-order A and R: holds either way, refused for the small orders
        false,  // 1: small-order A, mixed-order R: refused for the small-order key
        false,  // 2: mixed-order A, small-order R: refused for the small-order R
        true,   // 3: mixed-order A and R, holds with and without the cofactor: accepted
        false,  // 4: mixed-order A and R, holds only with the cofactor: the R comparison fails
        false,  // 5: mixed-order A, R of order L, holds only with the cofactor (and unreduced 8k)
        false,  // 6: S > L with otherwise good points: S out of range
        false,  // 7: S much larger than L (top bits set): S out of range
        false,  // 8: non-canonical small-order R (sign bit set on x = 0)
        false,  // 9: the same R, with the hash taken over the reduced encoding: still small order
        false,  // 10: non-canonical small-order public key, hash over the given bytes
        false,  // 11: the same key, hash over the reduced encoding: still small order
    };
    for (std::size_t i = 0; i < 12; ++i) {
        const auto& c = cases[i];
        const bool verdict = ed25519Verify(hexBytes(c["signature"].get<std::string>()),
                                           hexBytes(c["pub_key"].get<std::string>()),
                                           hexBytes(c["message"].get<std::string>()));
        EXPECT_EQ(verdict, expected[i]) << "case " << i;
    }
}

TEST(IdentityKey, AllZeroSeedGivesKnownPublicKey) {
    const std::array<std::uint8_t, 32> seed{};
    KeyPair pair = makeKeyPair(seed);
    EXPECT_EQ(toHex(Bytes(pair.publicKey)),
              "19d3d919475deed4696b5d13018151d1af88b2bd3bcff048b45031c1f36d1858");
    // The Ed25519 key of the same seed (RFC 8032 derivation with SHA-512) must not come out:
    // the identity uses BLAKE2b-512.
    EXPECT_NE(toHex(Bytes(pair.publicKey)),
              "3b6a27bcceb6a42d62a3a8d02a6f0d73653215771de243a63ac048a18b59da29");
}

TEST(IdentityKey, DeterministicAndSecretKeyIsSeedThenPublicKey) {
    std::array<std::uint8_t, 32> seed;
    for (std::size_t i = 0; i < seed.size(); ++i)
        seed[i] = static_cast<std::uint8_t>(i * 7 + 1);
    KeyPair first = makeKeyPair(seed);
    KeyPair second = makeKeyPair(seed);
    EXPECT_EQ(first.publicKey, second.publicKey);
    EXPECT_EQ(first.secretKey, second.secretKey);
    EXPECT_EQ(first.seed, seed);
    EXPECT_TRUE(std::equal(seed.begin(), seed.end(), first.secretKey.begin()));
    EXPECT_TRUE(
        std::equal(first.publicKey.begin(), first.publicKey.end(), first.secretKey.begin() + 32));
    EXPECT_NE(first.publicKey, makeKeyPair(std::array<std::uint8_t, 32>{}).publicKey);
}

TEST(IdentityKey, NewKeyPairsDiffer) {
    std::set<std::array<std::uint8_t, 32>> seeds;
    for (int i = 0; i < 8; ++i) {
        KeyPair pair = newKeyPair();
        EXPECT_EQ(makeKeyPair(pair.seed).publicKey, pair.publicKey);
        seeds.insert(pair.seed);
    }
    EXPECT_EQ(seeds.size(), 8u);
}

}  // namespace
}  // namespace launcher
