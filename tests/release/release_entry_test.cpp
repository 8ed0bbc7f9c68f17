/*
 * Checks how a signed release entry is parsed, how the table of trusted public keys is read and
 * which bytes are signed. Most tests take one valid JSON entry, change a single member, serialise
 * it and compare the error text, so the change alone accounts for the result. The parser fills a
 * Release passed by reference and returns whether it succeeded; the error string is an optional
 * out parameter. Texts that a JSON object in memory cannot express, such as a repeated key or
 * broken syntax, are given as raw strings. The tests share only a constant digest, so they can run
 * in any order.
 */
#include "release/release_entry.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "crypto/encoding.h"

namespace launcher {
namespace {

using Json = nlohmann::json;

// 128 hex digits stand for the 64 bytes of a SHA-512 digest. Each pair "aa" decodes to the byte
// 0xaa, which the first test looks for.
const std::string kSha(128, 'a');

// Builds a new object on every call, so a test may change its copy freely. The optional members
// are present too, and there are two platforms, so a change to linux-x64 still leaves a valid
// windows-x64 file beside it. The nested braces become JSON objects because every inner list is a
// pair that starts with a string.
Json validEntry() {
    return Json{
        {"kind", "game"},
        {"channel", "release"},
        {"version", "1.4.0"},
        {"commit", "0123abcd"},
        {"released_at", "2024-05-01T12:00:00Z"},
        {"title", "Brickwald 1.4.0"},
        {"notes", "Notes."},
        {"protocol", 12},
        {"files",
         {{"linux-x64", {{"name", "bw-linux.tar.gz"}, {"size", 1000}, {"sha512", kSha}}},
          {"windows-x64", {{"name", "bw-win.zip"}, {"size", 2000}, {"sha512", kSha}}}}},
    };
}

// Returns "ok" on success, so that accepted and refused inputs can be compared in the same way. A
// row of the table below can then expect "ok" just as it expects an error text.
std::string parseError(const std::string& text) {
    Release release;
    std::string error;
    if (parseReleaseEntry(text, release, &error)) return "ok";
    return error;
}

// Goes through dump(), so the parser gets well-formed JSON and a refusal comes from a rule about
// members, not from the syntax. Number types survive the trip: 3.0 is written as "3.0" and read
// back as a floating-point number, not as the integer 3.
std::string parseError(const std::function<void(Json&)>& change) {
    Json entry = validEntry();
    change(entry);
    return parseError(entry.dump());
}

TEST(ReleaseEntry, ValidEntryFillsEveryField) {
    Release release;
    std::string error;
    ASSERT_TRUE(parseReleaseEntry(validEntry().dump(), release, &error)) << error;
    EXPECT_EQ(release.kind, "game");
    EXPECT_EQ(release.channel, "release");
    EXPECT_EQ(release.version, "1.4.0");
    EXPECT_EQ(release.commit, "0123abcd");
    EXPECT_EQ(release.releasedAt, "2024-05-01T12:00:00Z");
    EXPECT_EQ(release.title, "Brickwald 1.4.0");
    EXPECT_EQ(release.notes, "Notes.");
    EXPECT_EQ(release.protocol, 12);
    ASSERT_EQ(release.files.size(), 2u);
    EXPECT_EQ(release.files["linux-x64"].name, "bw-linux.tar.gz");
    EXPECT_EQ(release.files["linux-x64"].size, 1000u);
    // The digest is stored decoded, so the first element is the byte 0xaa and not the character
    // 'a'.
    EXPECT_EQ(release.files["windows-x64"].sha512[0], 0xaa);
}

TEST(ReleaseEntry, OptionalMembersMayBeAbsent) {
    Json entry = validEntry();
    for (const char* key : {"commit", "title", "notes", "protocol"})
        entry.erase(key);
    Release release;
    // Without the third argument the caller gets only the result, no error text.
    ASSERT_TRUE(parseReleaseEntry(entry.dump(), release));
    // An absent protocol reads as 0, so a caller can't tell it from an entry that states 0.
    EXPECT_EQ(release.protocol, 0);
    EXPECT_TRUE(release.commit.empty());
    EXPECT_TRUE(release.title.empty());
    EXPECT_TRUE(release.notes.empty());
}

TEST(ReleaseEntry, NotAnObject) {
    // Broken syntax and a wrong top-level type share one error text. "{} {}" and "{}x" start with
    // a complete object: a parser that stopped after the first value would answer "bad kind" for
    // them, as the empty object has no kind.
    for (const char* text : {"", "[]", "\"text\"", "42", "{", "{} {}", "{}x",
                             "{\"kind\":\"game\"} // comment", "/* c */ {}", "{'a':1}"}) {
        EXPECT_EQ(parseError(text), "not a JSON object") << text;
    }
    // Trailing white space after the one value is allowed.
    EXPECT_EQ(parseError(validEntry().dump() + "\n"), "ok");
}

// One row of the table: a label for the failure output, the change made to a valid entry, and the
// expected text, which is "ok" where the entry must still be accepted.
struct ErrorCase {
    const char* what;
    std::function<void(Json&)> change;
    const char* error;
};

TEST(ReleaseEntry, EachRuleAndItsErrorText) {
    const std::string longText(201, 'x');
    // Many limits are tested on both sides: commit 64 and 65, notes 32768 and 32769, protocol
    // 1000000 and 1000001, file size 2^31 and one more. For released_at, the text up to and
    // including the dot has 20 characters, so 19 digits and the Z make 40, which passes, and 20
    // digits make 41, which fails. The huge protocol is 2^64-1, which would turn into -1 if it
    // were forced into a signed 64-bit number. Whole numbers written as 3.0 or 5.0 are refused
    // because they are not JSON integers.
    const std::vector<ErrorCase> cases = {
        {"kind missing", [](Json& e) { e.erase("kind"); }, "bad kind"},
        {"kind other", [](Json& e) { e["kind"] = "mod"; }, "bad kind"},
        {"kind number", [](Json& e) { e["kind"] = 1; }, "bad kind"},
        {"kind empty", [](Json& e) { e["kind"] = ""; }, "bad kind"},
        {"kind upper", [](Json& e) { e["kind"] = "Game"; }, "bad kind"},
        {"launcher kind", [](Json& e) { e["kind"] = "launcher"; }, "ok"},
        {"channel missing", [](Json& e) { e.erase("channel"); }, "bad channel"},
        {"channel other", [](Json& e) { e["channel"] = "beta"; }, "bad channel"},
        {"channel null", [](Json& e) { e["channel"] = nullptr; }, "bad channel"},
        {"snapshot", [](Json& e) { e["channel"] = "snapshot"; }, "ok"},
        {"version missing", [](Json& e) { e.erase("version"); }, "bad version"},
        {"version invalid", [](Json& e) { e["version"] = "1"; }, "bad version"},
        {"version number", [](Json& e) { e["version"] = 1.4; }, "bad version"},
        {"commit number", [](Json& e) { e["commit"] = 5; }, "bad commit"},
        {"commit null", [](Json& e) { e["commit"] = nullptr; }, "bad commit"},
        {"commit 65", [](Json& e) { e["commit"] = std::string(65, 'c'); }, "bad commit"},
        {"commit 64", [](Json& e) { e["commit"] = std::string(64, 'c'); }, "ok"},
        {"commit empty", [](Json& e) { e["commit"] = ""; }, "ok"},
        {"released_at missing", [](Json& e) { e.erase("released_at"); }, "bad released_at"},
        {"released_at space", [](Json& e) { e["released_at"] = "2024-05-01 12:00:00Z"; },
         "bad released_at"},
        {"released_at no Z", [](Json& e) { e["released_at"] = "2024-05-01T12:00:00"; },
         "bad released_at"},
        {"released_at fraction", [](Json& e) { e["released_at"] = "2024-05-01T12:00:00.123456Z"; },
         "ok"},
        {"released_at letter", [](Json& e) { e["released_at"] = "2024-O5-01T12:00:00Z"; },
         "bad released_at"},
        {"released_at 40",
         [](Json& e) { e["released_at"] = "2024-05-01T12:00:00." + std::string(19, '1') + "Z"; },
         "ok"},
        {"released_at 41",
         [](Json& e) { e["released_at"] = "2024-05-01T12:00:00." + std::string(20, '1') + "Z"; },
         "bad released_at"},
        {"released_at empty", [](Json& e) { e["released_at"] = ""; }, "bad released_at"},
        {"title 201", [longText](Json& e) { e["title"] = longText; }, "bad title"},
        {"title array", [](Json& e) { e["title"] = Json::array(); }, "bad title"},
        {"notes 32769", [](Json& e) { e["notes"] = std::string(32769, 'n'); }, "bad notes"},
        {"notes 32768", [](Json& e) { e["notes"] = std::string(32768, 'n'); }, "ok"},
        {"protocol -1", [](Json& e) { e["protocol"] = -1; }, "bad protocol"},
        {"protocol 1000001", [](Json& e) { e["protocol"] = 1000001; }, "bad protocol"},
        {"protocol 1000000", [](Json& e) { e["protocol"] = 1000000; }, "ok"},
        {"protocol 3.0", [](Json& e) { e["protocol"] = 3.0; }, "bad protocol"},
        {"protocol text", [](Json& e) { e["protocol"] = "3"; }, "bad protocol"},
        {"protocol huge", [](Json& e) { e["protocol"] = 18446744073709551615ull; }, "bad protocol"},
        {"files missing", [](Json& e) { e.erase("files"); }, "no files"},
        {"files array", [](Json& e) { e["files"] = Json::array(); }, "no files"},
        {"files empty", [](Json& e) { e["files"] = Json::object(); }, "ok"},
        {"platform empty key", [](Json& e) { e["files"][""] = e["files"]["linux-x64"]; },
         "bad file"},
        {"platform 33 bytes",
         [](Json& e) { e["files"][std::string(33, 'p')] = e["files"]["linux-x64"]; }, "bad file"},
        {"platform 32 bytes",
         [](Json& e) { e["files"][std::string(32, 'p')] = e["files"]["linux-x64"]; }, "ok"},
        {"file not object", [](Json& e) { e["files"]["linux-x64"] = "x"; }, "bad file"},
        {"name missing", [](Json& e) { e["files"]["linux-x64"].erase("name"); }, "bad file name"},
        {"name dot", [](Json& e) { e["files"]["linux-x64"]["name"] = ".hidden"; }, "bad file name"},
        {"name slash", [](Json& e) { e["files"]["linux-x64"]["name"] = "a/b"; }, "bad file name"},
        {"name space", [](Json& e) { e["files"]["linux-x64"]["name"] = "a b"; }, "bad file name"},
        {"name 129", [](Json& e) { e["files"]["linux-x64"]["name"] = std::string(129, 'n'); },
         "bad file name"},
        {"name 128", [](Json& e) { e["files"]["linux-x64"]["name"] = std::string(128, 'n'); },
         "ok"},
        {"name symbols", [](Json& e) { e["files"]["linux-x64"]["name"] = "a+b-c_d.e"; }, "ok"},
        {"size missing", [](Json& e) { e["files"]["linux-x64"].erase("size"); }, "bad file size"},
        {"size 0", [](Json& e) { e["files"]["linux-x64"]["size"] = 0; }, "bad file size"},
        {"size -5", [](Json& e) { e["files"]["linux-x64"]["size"] = -5; }, "bad file size"},
        {"size 2^31+1", [](Json& e) { e["files"]["linux-x64"]["size"] = 2147483649ull; },
         "bad file size"},
        {"size 2^31", [](Json& e) { e["files"]["linux-x64"]["size"] = 2147483648ull; }, "ok"},
        {"size 5.0", [](Json& e) { e["files"]["linux-x64"]["size"] = 5.0; }, "bad file size"},
        {"size text", [](Json& e) { e["files"]["linux-x64"]["size"] = "5"; }, "bad file size"},
        {"sha missing", [](Json& e) { e["files"]["linux-x64"].erase("sha512"); }, "bad sha512"},
        {"sha 127", [](Json& e) { e["files"]["linux-x64"]["sha512"] = std::string(127, 'a'); },
         "bad sha512"},
        {"sha not hex",
         [](Json& e) { e["files"]["linux-x64"]["sha512"] = std::string(127, 'a') + "g"; },
         "bad sha512"},
        // Earlier steps win over later ones.
        {"kind and channel bad",
         [](Json& e) {
             // Both members are wrong, so the answer shows which is checked first. Callers see a
             // single error, and changing the order of the checks would change its text.
             e["kind"] = "x";
             e["channel"] = "y";
         },
         "bad kind"},
        {"protocol and files bad",
         [](Json& e) {
             e["protocol"] = -1;
             e.erase("files");
         },
         "bad protocol"},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after one fails; the label tells which
    // row it was.
    for (const auto& c : cases)
        EXPECT_EQ(parseError(c.change), c.error) << c.what;
}

TEST(ReleaseEntry, UpperCaseDigestIsStoredAsBytes) {
    Json entry = validEntry();
    std::string upper;
    // 64 times two digits gives the full 128, and every byte must decode to 0xab whatever the case
    // of the digits.
    for (int i = 0; i < 64; ++i)
        upper += "AB";
    entry["files"]["linux-x64"]["sha512"] = upper;
    Release release;
    ASSERT_TRUE(parseReleaseEntry(entry.dump(), release));
    for (std::uint8_t b : release.files["linux-x64"].sha512)
        ASSERT_EQ(b, 0xab);
}

TEST(ReleaseEntry, RepeatedPlatformReplacesTheEarlierFile) {
    // Written as text because a Json object holds a key only once, so dump() could not produce the
    // second "p". The version "1.0" also shows that two parts are enough, while the table above
    // refuses "1".
    std::string text =
        R"({"kind":"game","channel":"release","version":"1.0","released_at":"2024-05-01T12:00:00Z",)"
        R"("files":{"p":{"name":"first","size":1,"sha512":")" +
        kSha + R"("},"p":{"name":"second","size":2,"sha512":")" + kSha + R"("}}})";
    Release release;
    ASSERT_TRUE(parseReleaseEntry(text, release));
    ASSERT_EQ(release.files.size(), 1u);
    EXPECT_EQ(release.files["p"].name, "second");
}

TEST(ReleaseEntry, FailureLeavesTheReleaseUntouched) {
    Release release;
    // The entry carries version 1.4.0, so finding "keep" afterwards shows that a failed parse did
    // not store the version it was given.
    release.version = "keep";
    Json entry = validEntry();
    entry["files"]["linux-x64"]["size"] = 0;
    EXPECT_FALSE(parseReleaseEntry(entry.dump(), release));
    EXPECT_EQ(release.version, "keep");
}

TEST(TrustedKeys, TableRowsAreCheckedAndBadOnesSkipped) {
    const std::string good(64, 'a');
    const std::string upper = std::string(32, 'F') + std::string(32, '0');
    const std::string shortHex(63, 'a');
    const std::string longHex(65, 'a');
    const std::string notHex = std::string(63, 'a') + "g";
    // Key ids must lie in 0 to 255 and keys must be exactly 64 hex digits. Cut down to a byte, 256
    // would become 0 and -1 would become 255, both of them ids of valid rows here, so the range
    // has to be checked before any narrowing. The rows hold bare pointers into the strings above,
    // which must therefore outlive them.
    const TrustedKeyRow rows[] = {
        {1, good.c_str()},   {2, shortHex.c_str()}, {3, longHex.c_str()}, {4, notHex.c_str()},
        {256, good.c_str()}, {-1, good.c_str()},    {255, upper.c_str()}, {0, good.c_str()},
    };
    std::vector<TrustedKey> keys = trustedKeysFromTable(rows);
    // A bad row is dropped without affecting its neighbours, and the order of the table is kept:
    // ids 1, 255 and 0.
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].keyId, 1);
    EXPECT_EQ(keys[0].publicKey[0], 0xaa);
    EXPECT_EQ(keys[1].keyId, 255);
    // The upper-case key is 32 times F and then 32 times 0, that is 16 bytes of 0xff followed by
    // 16 of 0x00, so checking both ends also checks the byte order.
    EXPECT_EQ(keys[1].publicKey[0], 0xff);
    EXPECT_EQ(keys[1].publicKey[31], 0x00);
    EXPECT_EQ(keys[2].keyId, 0);
}

TEST(ReleaseEntry, SignedMessageIsPrefixAndExactText) {
    // The leading space, the escaped letter and the CRLF would be lost or altered if the entry
    // were parsed and written again. A signature covers exact bytes, so the text must go into the
    // message as it came.
    std::string text = " {\"a\": \"\\u00e9\"}\r\n";
    std::string message = releaseSignedMessage(text);
    EXPECT_EQ(message, std::string("brickwald release entry v1\n") + text);
    // The prefix is 26 visible characters and spaces plus the line feed, 27 in all.
    EXPECT_EQ(message.size(), 27 + text.size());
}

}  // namespace
}  // namespace launcher
