// Manifest checks with entries signed at run time by the publisher's signing code.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "crypto/encoding.h"
#include "release/release_entry.h"
#include "signing.h"

namespace launcher {
namespace {

using Json = nlohmann::json;
namespace rs = release_signing;

// Builds release entries as JSON text, signs them with keys generated for each test and passes the
// finished manifest to parseManifest, with no network or files involved. The results are read from
// three places: whether the document was understood, the releases accepted, and one problem text
// for each refused entry. The tests follow an entry through the checks, from the document's form
// and the element's fields to the signature, then the rules for the signed content, and last the
// sorting. A refused entry does not stop the ones after it.
const std::string kSha(128, 'b');
const char* kDownload = "https://downloads.brickwald.example/build.tar.gz";

// The defaults describe an entry that passes all the checks, so a test names just the part it
// wants to vary. The returned string is the exact text that gets signed and must not be
// reformatted afterwards.
std::string entryText(const std::string& version, const std::string& channel = "release",
                      const std::string& releasedAt = "2024-05-01T12:00:00Z", int protocol = 0,
                      const std::string& kind = "game", const std::string& platform = "linux-x64") {
    Json entry = {
        {"kind", kind},
        {"channel", channel},
        {"version", version},
        {"released_at", releasedAt},
        {"files", {{platform, {{"name", "bw-" + version}, {"size", 42}, {"sha512", kSha}}}}}};
    // Zero means that the member is left out altogether, not written as 0.
    if (protocol) entry["protocol"] = protocol;
    return entry.dump();
}

class ManifestTest : public ::testing::Test {
protected:
    void SetUp() override {
        rs::generateSigningKey(7, key_);
        // Both keys have id 7 but just the first is trusted, so a signature by the second one
        // fails on the key itself and not on an unknown id.
        rs::generateSigningKey(7, otherKey_);
        TrustedKey trusted;
        trusted.keyId = 7;
        trusted.publicKey = rs::publicKeyOf(key_);
        keys_.push_back(trusted);
    }

    // Signs just the entry text. The key id and the download address are placed beside it and are
    // not covered by the signature.
    Json element(const std::string& entry, const std::string& download = kDownload) {
        return rs::manifestElement(entry, rs::signReleaseEntry(entry, key_), key_.keyId, download);
    }

    Manifest check(const std::vector<Json>& elements, const std::string& channel = "release") {
        return parseManifest(rs::manifestDocument(elements), "game", "linux-x64", channel, keys_);
    }

    rs::SigningKey key_;
    rs::SigningKey otherKey_;
    std::vector<TrustedKey> keys_;
};

TEST_F(ManifestTest, DocumentsThatAreNotUnderstood) {
    // Besides wrong types, the list has text after the closing brace and a comment inside the
    // document, so the parser must accept strict JSON and nothing more.
    for (const char* text : {"", "[]", "{}", R"({"entries": {}})", R"({"entries": "x"})",
                             R"({"entries": []} x)", "{\"entries\": [] /* c */}"}) {
        Manifest m = parseManifest(text, "game", "linux-x64", "release", keys_);
        EXPECT_FALSE(m.understood) << text;
        // A document that is not understood reports no problems, so an empty problem list alone
        // does not mean success; `understood` has to be checked first.
        EXPECT_TRUE(m.problems.empty()) << text;
        EXPECT_TRUE(m.releases.empty()) << text;
    }
    // An unknown member is ignored and an empty list is a valid answer, unlike the documents
    // above.
    Manifest empty =
        parseManifest(R"({"other": 1, "entries": []})", "game", "linux-x64", "release", keys_);
    EXPECT_TRUE(empty.understood);
    EXPECT_TRUE(empty.problems.empty());
    EXPECT_TRUE(empty.releases.empty());
}

TEST_F(ManifestTest, AcceptedReleaseCarriesTheElement) {
    std::string entry = entryText("1.4.0");
    Json e = element(entry);
    Manifest m = check({e});
    ASSERT_TRUE(m.understood);
    // The message tests for an empty list first, since indexing problems[0] there would be
    // undefined behaviour.
    ASSERT_EQ(m.releases.size(), 1u) << (m.problems.empty() ? "" : m.problems[0]);
    const Release& r = m.releases[0];
    EXPECT_EQ(r.version, "1.4.0");
    EXPECT_EQ(r.file.name, "bw-1.4.0");
    EXPECT_EQ(r.file.size, 42u);
    EXPECT_EQ(r.download, kDownload);
    EXPECT_EQ(r.entry, entry);
    EXPECT_EQ(r.signature, e["signature"].get<std::string>());
    EXPECT_EQ(r.keyId, 7);
    EXPECT_TRUE(m.problems.empty());
}

TEST_F(ManifestTest, SignatureProblems) {
    std::string entry = entryText("1.4.0");
    Json good = element(entry);
    std::vector<std::uint8_t> signature;
    ASSERT_TRUE(base64Decode(good["signature"].get<std::string>(), signature));

    Json tampered = good;
    // The JSON still means the same, but the signature covers the bytes, so the added space is
    // enough to break it.
    tampered["entry"] = entry + " ";  // one byte of white space more
    Json unknownId = good;
    unknownId["key_id"] = 8;
    Json hugeId = good;
    // The largest unsigned 64-bit value. It must be compared and printed at full width; cut down
    // to a smaller type it would turn into another id.
    hugeId["key_id"] = 18446744073709551615ull;
    Json negativeId = good;
    negativeId["key_id"] = -249;  // 7 - 256: must not wrap around to 7
    Json short63 = good;
    short63["signature"] = base64Encode(Bytes(signature).first(63));
    Json long65 = good;
    std::vector<std::uint8_t> longer = signature;
    // The whole valid signature is still there with one zero byte after it, so a check that read
    // just the expected number of bytes would accept it. The length itself has to be compared.
    longer.push_back(0);
    long65["signature"] = base64Encode(Bytes(longer));
    Json notBase64 = good;
    notBase64["signature"] = "!!!!";
    // A well-formed signature of the right length that claims id 7 but was made with the untrusted
    // key, so nothing short of the cryptographic check can refuse it.
    Json otherKey =
        rs::manifestElement(entry, rs::signReleaseEntry(entry, otherKey_), 7, kDownload);

    // The valid element comes last, which shows that eight refusals before it do not end the
    // parsing. The position in this list is the number in each problem text.
    Manifest m = check(
        {tampered, unknownId, hugeId, negativeId, short63, long65, notBase64, otherKey, good});
    EXPECT_EQ(m.problems, (std::vector<std::string>{
                              "entry 0: bad signature or untrusted key 7",
                              "entry 1: bad signature or untrusted key 8",
                              "entry 2: bad signature or untrusted key 18446744073709551615",
                              "entry 3: bad signature or untrusted key -249",
                              "entry 4: bad signature or untrusted key 7",
                              "entry 5: bad signature or untrusted key 7",
                              "entry 6: bad signature or untrusted key 7",
                              "entry 7: bad signature or untrusted key 7",
                          }));
    ASSERT_EQ(m.releases.size(), 1u);
}

TEST_F(ManifestTest, OnlyTheFirstKeyWithTheIdIsTried) {
    TrustedKey wrong;
    wrong.keyId = 7;
    wrong.publicKey = rs::publicKeyOf(otherKey_);
    // The right key is still in the list, now second. The lookup stops at the first match by id,
    // so two trusted keys must not share one.
    keys_.insert(keys_.begin(), wrong);
    Manifest m = check({element(entryText("1.4.0"))});
    EXPECT_TRUE(m.releases.empty());
    EXPECT_EQ(m.problems, std::vector<std::string>{"entry 0: bad signature or untrusted key 7"});
}

TEST_F(ManifestTest, ChangedDownloadKeepsTheSignatureValid) {
    Json e = element(entryText("1.4.0"));
    // The address may change without a new signature because the file's size and SHA-512 are
    // inside the signed entry, which ties the download to the same content wherever it comes from.
    e["download"] = "https://mirror.brickwald.example/elsewhere.tar.gz";
    Manifest m = check({e});
    ASSERT_EQ(m.releases.size(), 1u);
    EXPECT_EQ(m.releases[0].download, "https://mirror.brickwald.example/elsewhere.tar.gz");
}

TEST_F(ManifestTest, MissingOrMalformedMembers) {
    std::string entry = entryText("1.4.0");
    Json good = element(entry);
    std::vector<Json> bad;
    for (const char* key : {"entry", "signature", "key_id", "download"}) {
        Json e = good;
        e.erase(key);
        bad.push_back(e);
    }
    // Copies the good element and replaces one member, so each case has exactly one fault.
    auto with = [&](const char* key, Json value) {
        Json e = good;
        e[key] = std::move(value);
        return e;
    };
    bad.push_back(with("key_id", "7"));
    // The value equals 7, but nlohmann::json stores it as a floating-point number, and just
    // integers are accepted as ids.
    bad.push_back(with("key_id", 7.0));
    bad.push_back(with("signature", ""));
    // Refused for its length as a missing field, before the signature is checked. The 65-byte
    // signature in SignatureProblems is just 88 characters in base64, so it gets as far as that
    // check.
    bad.push_back(with("signature", std::string(129, 'A')));
    bad.push_back(with("download", ""));
    // The prefix has 18 characters, so 18 + 2031 = 2049, one above the limit.
    // EntryRulesAfterTheSignature accepts 18 + 2030 = 2048.
    bad.push_back(with("download", "https://x.example/" + std::string(2031, 'a')));  // 2049
    bad.push_back(with("entry", ""));
    bad.push_back(with("entry", std::string(65537, ' ')));
    bad.push_back(with("entry", 5));
    std::vector<Json> elements = {Json::array(), 5};
    elements.insert(elements.end(), bad.begin(), bad.end());
    Manifest m = check(elements);
    // One problem for each element, 15 in all, so a fault is neither skipped nor reported twice.
    // The check is fatal because the lines below index the list.
    ASSERT_EQ(m.problems.size(), elements.size());
    EXPECT_EQ(m.problems[0], "entry 0: not an object");
    EXPECT_EQ(m.problems[1], "entry 1: not an object");
    for (std::size_t i = 2; i < elements.size(); ++i) {
        EXPECT_EQ(m.problems[i], "entry " + std::to_string(i) + ": missing fields");
    }
    EXPECT_TRUE(m.releases.empty());
}

TEST_F(ManifestTest, EntryRulesAfterTheSignature) {
    // These entries are properly signed, so each refusal below comes from the content or the
    // address and not from the signature.
    std::string badVersion = entryText("1");
    std::string notJson = "{\"kind\": \"game\"";
    Json longDownload = element(entryText("1.4.1"), "https://x.example/" + std::string(2030, 'a'));
    Manifest m = check({
        element(badVersion), element(notJson), element(entryText("1.5.0-rc.1", "snapshot")),
        element(entryText("2.0", "release", "2024-05-01T12:00:00Z", 0, "launcher")),
        element(entryText("1.3.0", "release", "2024-05-01T12:00:00Z", 0, "game", "windows-x64")),
        element(entryText("1.2.0"), "http://downloads.brickwald.example/x.tar.gz"),
        element(entryText("1.1.0"), "ftp://downloads.brickwald.example/x.tar.gz"),
        element(entryText("1.0.0"), "http://127.0.0.1:8080/x.tar.gz"),
        longDownload,  // 2048 bytes: the longest allowed
    });
    // The first two are named by position because no valid version could be read from them; the
    // others are named by their version.
    EXPECT_EQ(m.problems, (std::vector<std::string>{
                              "entry 0: bad version",
                              "entry 1: not a JSON object",
                              "1.5.0-rc.1: a snapshot game entry",
                              "2.0: a release launcher entry",
                              "1.3.0: no linux-x64 build",
                              "1.2.0: insecure download address",
                              "1.1.0: insecure download address",
                          }));
    ASSERT_EQ(m.releases.size(), 2u);
    EXPECT_EQ(m.releases[0].version, "1.4.1");
    EXPECT_EQ(m.releases[1].version, "1.0.0");

    // The channel is matched both ways: asking for snapshots refuses a release entry just as
    // asking for releases refuses a snapshot.
    Manifest snapshots = check(
        {element(entryText("1.5.0-rc.1", "snapshot")), element(entryText("1.4.0"))}, "snapshot");
    ASSERT_EQ(snapshots.releases.size(), 1u);
    EXPECT_EQ(snapshots.problems, std::vector<std::string>{"1.4.0: a release game entry"});
}

TEST_F(ManifestTest, NewestFirstAndDuplicatesKeepTheNewest) {
    // The 1.4.0 entry to keep stands between two older ones, so keeping simply the first or the
    // last one seen would fail.
    Manifest m = check({
        element(entryText("1.4.0", "release", "2024-05-01T12:00:00Z")),
        element(entryText("1.10.0", "release", "2024-04-01T12:00:00Z")),
        element(entryText("1.4.0", "release", "2024-05-03T12:00:00Z")),  // later: this one stays
        element(entryText("1.4.0", "release", "2024-05-02T12:00:00Z")),
        element(entryText("1.9.0")),
        element(entryText("1.4.0+build.2", "release", "2024-01-01T00:00:00Z")),
    });
    // Dropping an older duplicate is normal and is not reported as a problem.
    EXPECT_TRUE(m.problems.empty());
    std::vector<std::string> order;
    for (const auto& r : m.releases)
        order.push_back(r.version + " " + r.releasedAt);
    // Version numbers are compared as numbers, so 1.10.0 comes before 1.9.0 despite its earlier
    // date. 1.4.0+build.2 is not a duplicate of 1.4.0: both stay, and the one with the suffix
    // comes first although it is older.
    EXPECT_EQ(order, (std::vector<std::string>{
                         "1.10.0 2024-04-01T12:00:00Z",
                         "1.9.0 2024-05-01T12:00:00Z",
                         "1.4.0+build.2 2024-01-01T00:00:00Z",
                         "1.4.0 2024-05-03T12:00:00Z",
                     }));
}

TEST_F(ManifestTest, ProtocolsOrderReleases) {
    Manifest m = check({
        element(entryText("9.0", "release", "2024-05-01T12:00:00Z", 5)),
        element(entryText("1.2.7", "release", "2024-05-01T12:00:00Z", 7)),
        element(entryText("1.3.0", "release", "2024-05-01T12:00:00Z", 7)),
        element(entryText("1.1.9", "release", "2024-05-01T12:00:00Z", 7)),
    });
    ASSERT_EQ(m.releases.size(), 4u);
    EXPECT_EQ(m.releases[0].version, "1.3.0");
    EXPECT_EQ(m.releases[1].version, "1.1.9");
    EXPECT_EQ(m.releases[2].version, "1.2.7");
    // The protocol outranks the version: 9.0 has the highest number but protocol 5, so it comes
    // after the releases with protocol 7.
    EXPECT_EQ(m.releases[3].version, "9.0");
}

TEST_F(ManifestTest, IsNewerReleaseBreaksTiesByReleaseTime) {
    Release a, b;
    a.version = b.version = "1.0";
    a.releasedAt = "2024-05-02T00:00:00Z";
    b.releasedAt = "2024-05-01T00:00:00Z";
    EXPECT_TRUE(isNewerRelease(a, b));
    EXPECT_FALSE(isNewerRelease(b, a));
    // A release is not newer than itself. Sorting with std::sort needs this, as a comparison that
    // is true for equal elements gives undefined behaviour.
    EXPECT_FALSE(isNewerRelease(a, a));
}

}  // namespace
}  // namespace launcher
