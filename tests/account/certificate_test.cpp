/*
 * Checks the certificate reader against bytes built by the helper header, which are base64-encoded
 * and handed to readCertificate as text. One test reads formats 3, 1 and 2 in turn into the same
 * object, so leftovers from an earlier read would show. The other alters one thing at a time in a
 * well-formed certificate and expects a refusal.
 */
#include "account/certificate.h"

#include <gtest/gtest.h>

#include "certificate_bytes.h"

namespace launcher {
namespace {

using testing::certificateBytes;
using testing::CertificateParts;
using testing::certificateText;

TEST(Certificate, ReadsEveryFormat) {
    CertificateParts parts;
    parts.version = 3;
    parts.name = "Player_16_chars_";
    parts.key.fill(0xAB);
    parts.model = 1;
    parts.skin[31] = 0x01;
    parts.cape[0] = 0xFE;
    // 71 bytes up to the name, 16 for it, 33 for model and skin, 32 for the cape and 64 at the
    // end.
    ASSERT_EQ(certificateBytes(parts).size(), 216u);

    PlayerCertificate read;
    ASSERT_TRUE(readCertificate(certificateText(parts), read));
    EXPECT_EQ(read.version, 3);
    EXPECT_EQ(read.name, "Player_16_chars_");
    EXPECT_EQ(read.issuedAt, 1700000000);
    EXPECT_EQ(read.expiresAt, 1700086400);
    EXPECT_EQ(read.identityKey, parts.key);
    EXPECT_TRUE(read.slim);
    EXPECT_EQ(read.skinId, std::string(62, '0') + "01");
    EXPECT_EQ(read.capeId, "fe" + std::string(62, '0'));

    parts.version = 1;
    parts.name = "Ann";
    parts.issuedAt = -5;
    ASSERT_EQ(certificateBytes(parts).size(), 138u);
    // The object still holds the skin, cape and slim arms of format 3, which a format 1 read must
    // clear.
    ASSERT_TRUE(readCertificate(certificateText(parts), read));
    EXPECT_EQ(read.version, 1);
    EXPECT_EQ(read.issuedAt, -5);
    EXPECT_EQ(read.skinId, "");
    EXPECT_FALSE(read.slim);
    EXPECT_EQ(read.capeId, "");

    // Format 2 with an all-zero skin id: the default skin; no cape in this format.
    parts.version = 2;
    // The skin still has its last byte set from the first part. The cape's 0xFE can stay, as the
    // builder writes no cape for format 2.
    parts.skin.fill(0);
    parts.model = 0;
    ASSERT_TRUE(readCertificate(certificateText(parts), read));
    EXPECT_EQ(read.version, 2);
    EXPECT_EQ(read.skinId, "");
    EXPECT_EQ(read.capeId, "");
}

TEST(Certificate, RefusesBrokenLayouts) {
    // Offsets count in the raw bytes, before base64: 4 is the format, 70 the length of the name
    // and 71 its first character. For "Bob_2" the arm model follows at 76.
    auto withByte = [](CertificateParts parts, std::size_t offset, char value) {
        std::string bytes = certificateBytes(parts);
        bytes[offset] = value;
        return base64Encode(asBytes(bytes));
    };
    CertificateParts v1;
    CertificateParts v2;
    v2.version = 2;
    v2.name = "Bob_2";
    CertificateParts v3;
    v3.version = 3;
    v3.name = "Player_16_chars_";

    const std::string cases[] = {
        base64Encode(asBytes(certificateBytes(v1) + "x")),      // one byte more
        base64Encode(asBytes(certificateBytes(v1).substr(1))),  // one byte less (138 -> 137)
        base64Encode(asBytes(certificateBytes(v3) + "x")),      // 217 bytes
        withByte(v1, 0, 'X'),                                   // magic
        withByte(v1, 4, 0),                                     // format 0
        withByte(v1, 4, 4),                                     // format 4
        withByte(v1, 4, 2),                                     // length of format 1, says 2
        withByte(v2, 70, 2),                                    // name too short
        withByte(v2, 71, '-'),                                  // name character
        withByte(v2, 71, static_cast<char>(0xC3)),              // non-ASCII name
        withByte(v2, 71 + 5, 2),                                // arm model 2
        certificateText(v1).substr(0, certificateText(v1).size() - 1),  // not strict base64
        certificateText(v1) + "\n",
        "",
    };
    for (const std::string& text : cases) {
        PlayerCertificate read;
        EXPECT_FALSE(readCertificate(text, read)) << text;
    }
}

}  // namespace
}  // namespace launcher
