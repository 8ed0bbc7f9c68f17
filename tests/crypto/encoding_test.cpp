// Hex, base64 and base64url encodings, the PKCE challenge and the random name suffix.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "crypto/crypto.h"
#include "crypto/encoding.h"
#include "crypto/random.h"

namespace launcher {
namespace {

// Copies the characters as they are. A const char* argument ends at its first NUL, which suits the
// vector table because none of its texts holds one.
std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

TEST(Hex, ToHexIsLowerCaseHighNibbleFirst) {
    // 0x0A checks that a small byte keeps its leading zero ("0a", not "a"), and 0xB1 would come
    // out as "1b" if the nibbles were swapped.
    const std::uint8_t bytes[] = {0x00, 0xFF, 0x0A, 0xB1};
    EXPECT_EQ(toHex(Bytes(bytes)), "00ff0ab1");
    EXPECT_EQ(toHex(Bytes()), "");
}

TEST(Hex, FromHexAcceptsBothCasesAndRoundTrips) {
    // One vector serves all the calls below, so each success has to replace the old contents:
    // appending would leave two bytes after "AB".
    std::vector<std::uint8_t> out;
    for (const char* text : {"ab", "AB", "aB", "Ab"}) {
        ASSERT_TRUE(fromHex(text, 1, out)) << text;
        EXPECT_EQ(out, std::vector<std::uint8_t>{0xAB}) << text;
    }
    // All 256 byte values go out as 512 digits and come back, which covers each digit in both the
    // high and the low position.
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<std::uint8_t>(i);
    ASSERT_TRUE(fromHex(toHex(Bytes(all)), 256, out));
    EXPECT_EQ(out, all);
    // out still holds 256 bytes here, so decoding nothing must also empty it.
    EXPECT_TRUE(fromHex("", 0, out));
    EXPECT_TRUE(out.empty());
}

TEST(Hex, FromHexRefusesWrongLengthOrDigit) {
    struct Case {
        // A std::string rather than a const char*, so that the last case keeps its NUL as a second
        // character and is refused for the digit, not for the length.
        std::string text;
        std::size_t bytes;
    };
    // The second value is the exact number of bytes wanted, so the text must have twice as many
    // digits: "ab" is good hex but fails as 2 bytes. "+1", "0x" and " a" are forms that a general
    // number parser such as strtol would take. "abcdeZ" goes wrong only at its last digit, after
    // two good bytes.
    const Case cases[] = {
        {"abc", 2},
        {"abcde", 2},
        {"ab", 2},
        {"", 1},
        {"0g", 1},
        {"g0", 1},
        {" a", 1},
        {"a ", 1},
        {"+1", 1},
        {"0x", 1},
        {"abcdeZ", 3},
        {"\xc3\xa9", 1},  // a non-ASCII character
        {std::string("a\0", 2), 1},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> out;
        EXPECT_FALSE(fromHex(c.text, c.bytes, out)) << "\"" << c.text << "\" as " << c.bytes;
    }
}

// One row serves both directions: the encoder test compares with url, the decoder test reads
// standard, and both take bytes as the plain text.
struct Base64Case {
    const char* bytes;
    const char* standard;
    const char* url;
};

// RFC 4648 section 10, with the unpadded base64url forms.
const Base64Case kRfc4648[] = {
    {"", "", ""},
    {"f", "Zg==", "Zg"},
    {"fo", "Zm8=", "Zm8"},
    {"foo", "Zm9v", "Zm9v"},
    {"foob", "Zm9vYg==", "Zm9vYg"},
    {"fooba", "Zm9vYmE=", "Zm9vYmE"},
    {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
};

TEST(Base64Url, EncodesRfc4648VectorsWithoutPadding) {
    for (const Base64Case& c : kRfc4648)
        EXPECT_EQ(base64UrlEncode(c.bytes), c.url) << c.bytes;
    // The two characters that differ from the standard alphabet.
    const std::uint8_t high[] = {0xFB, 0xFF, 0xBF};
    // The bits 11111011 11111111 10111111 regroup by six as 62, 63, 62, 63, which are "-" and "_"
    // in this alphabet.
    EXPECT_EQ(base64UrlEncode(Bytes(high)), "-_-_");
}

TEST(Base64Url, LengthsOfVerifierAndState) {
    std::vector<std::uint8_t> bytes(32);
    // The sum passes 0xFF at i = 16 and the cast wraps it, so the bytes run from 0xF0 to 0xFF and
    // then from 0x00 to 0x0F.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(0xF0 + i);
    const std::string verifier = base64UrlEncode(Bytes(bytes));
    // Without padding the length is the bit count divided by six, rounded up: 256 bits give 43
    // characters, and the 128 bits below give 22.
    EXPECT_EQ(verifier.size(), 43u);
    EXPECT_EQ(base64UrlEncode(Bytes(bytes).first(16)).size(), 22u);
    for (std::size_t n = 0; n <= bytes.size(); ++n) {
        EXPECT_EQ(base64UrlEncode(Bytes(bytes).first(n)).find_first_of("+/="), std::string::npos);
    }
}

TEST(Base64Url, Rfc7636ChallengeFromVerifier) {
    const std::string verifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
    // The hash is taken over the verifier's 43 characters, not over the bytes they would decode
    // to.
    EXPECT_EQ(base64UrlEncode(Bytes(sha256(verifier))),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(Base64Decode, AcceptsRfc4648VectorsAndClearsOutput) {
    for (const Base64Case& c : kRfc4648) {
        // Starts with stale bytes so that the empty vector proves something: its result must be
        // empty, not 1, 2, 3.
        std::vector<std::uint8_t> out = {1, 2, 3};
        ASSERT_TRUE(base64Decode(c.standard, out)) << c.standard;
        EXPECT_EQ(out, bytesOf(c.bytes)) << c.standard;
    }
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(base64Decode("+/+/", out));
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0xFB, 0xFF, 0xBF}));
}

TEST(Base64Decode, StrictRejections) {
    struct Case {
        const char* text;
        const char* why;
    };
    // The last four rows have a valid length and alphabet but set bits that no output byte uses.
    // "Zg==" is 011001 100000: eight bits make "f" and four zeros are left over. "h" is 100001, so
    // "Zh==" would decode to the same "f"; refusing it leaves one accepted text for each byte
    // string.
    const Case cases[] = {
        {"Z", "length 1"},
        {"Zg=", "length 3"},
        {"Zm9vY", "length 5"},
        {"Zm9vYmFy=", "length 9"},
        {"=Zg=", "\"=\" first"},
        {"Z===", "three \"=\""},
        {"====", "only \"=\""},
        {"Zg=A", "a character after \"=\""},
        {"Zg==Zm9v", "\"=\" in a group before the last"},
        {"Zm8=Zm8=", "\"=\" in a group before the last"},
        {"Zm9-", "base64url \"-\""},
        {"Zm9_", "base64url \"_\""},
        {"-_8=", "base64url characters"},
        {"Zm9v\n", "newline"},
        {"Zm 9", "space"},
        {"Zm9!", "other character"},
        {"Zh==", "low four bits of the second character set"},
        {"Zv==", "low four bits of the second character set"},
        {"Zm9=", "low two bits of the third character set"},
        {"Zm/=", "low two bits of the third character set"},
    };
    for (const Case& c : cases) {
        // Only the return value is checked after a refusal; these cases promise nothing about what
        // out then holds.
        std::vector<std::uint8_t> out = {9};
        EXPECT_FALSE(base64Decode(c.text, out)) << "\"" << c.text << "\": " << c.why;
    }
    // The same groups with the padding bits clear decode.
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(base64Decode("Zg==", out));
    EXPECT_EQ(out, bytesOf("f"));
    EXPECT_TRUE(base64Decode("Zm8=", out));
    EXPECT_EQ(out, bytesOf("fo"));
}

TEST(Base64Decode, RoundTripsStandardEncoding) {
    std::vector<std::uint8_t> bytes(64);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 37 + 5);
    // Lengths 0 to 64 go through all three endings: no padding, "==" and "=".
    for (std::size_t n = 0; n <= bytes.size(); ++n) {
        std::vector<std::uint8_t> out;
        ASSERT_TRUE(base64Decode(base64Encode(Bytes(bytes).first(n)), out)) << n;
        EXPECT_EQ(out, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + n)) << n;
    }
}

TEST(RandomHex, TwelveLowerCaseDigitsThatVary) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const std::string text = randomHex();
        ASSERT_EQ(text.size(), 12u);
        EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos) << text;
        seen.insert(text);
    }
    // Twelve digits are 48 bits. If they are uniform, the 1225 pairs among 50 draws collide with a
    // chance of about 4 in 10^12, so a repeat points to the generator and not to bad luck.
    EXPECT_EQ(seen.size(), 50u);
}

}  // namespace
}  // namespace launcher
