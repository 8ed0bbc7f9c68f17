// The release tool as publishers run it: a real child process working on real files.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "crypto/crypto.h"
#include "crypto/encoding.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace launcher {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

using ToolResult = testing::ProgramRun;

// Runs the release tool with an argument list; its output is caught in files of `dir`, its
// standard input comes from `input`.
ToolResult runTool(const TempDir& dir, const std::vector<std::string>& args,
                   const std::string& input = "") {
    // The program comes first, as in argv, and the caller's arguments follow in order.
    std::vector<std::string> all = {BRICKWALD_RELEASE_TOOL};
    all.insert(all.end(), args.begin(), args.end());
    return testing::runProgramIn(dir.path(), all, input);
}

// The rest of the line after the first match of `prefix`, or "" without a match. In "key_id 42\n"
// the match is at 0, the newline at 9 and the prefix is 7 long, so 9 - 0 - 7 = 2 characters, "42".
// A last line without a newline works too, since substr stops at the end of the text. The match
// may be anywhere in a line, so a prefix must be distinctive.
std::string lineValue(const std::string& text, const std::string& prefix) {
    std::size_t at = text.find(prefix);
    if (at == std::string::npos) return "";
    std::size_t end = text.find('\n', at);
    return text.substr(at + prefix.size(), end - at - prefix.size());
}

// Written out as text and not through the JSON library, so that its spacing and newlines are known
// and the signing test can compare them byte for byte. The size 1234 appears once, and the
// tampering step relies on finding it.
std::string entryJson(const std::string& version, const std::string& channel) {
    return "{\n  \"kind\": \"game\", \"channel\": \"" + channel + "\", \"version\": \"" + version +
           "\",\n  \"released_at\": \"2024-05-01T12:00:00Z\",\n  \"files\": {\"linux-x64\": "
           "{\"name\": \"bw.tar.gz\", \"size\": 1234, \"sha512\": \"" +
           std::string(128, 'c') + "\"}}\n}\n";
}

// Each test gets a fresh folder, which holds both its own files and what the tool writes, so tests
// cannot see each other's keys.
class ReleaseTool : public ::testing::Test {
protected:
    ToolResult run(const std::vector<std::string>& args, const std::string& input = "") {
        return runTool(dir_, args, input);
    }
    std::string path(const char* name) { return (dir_ / name).string(); }
    TempDir dir_;
};

TEST_F(ReleaseTool, KeygenSignManifestVerifyAndTamper) {
    ToolResult key = run({"keygen", path("r.key"), "--key-id", "42"});
    ASSERT_EQ(key.exitCode, 0) << key.err;
    EXPECT_EQ(lineValue(key.out, "key_id "), "42");
    std::string publicHex = lineValue(key.out, "public ");
    // 32 bytes in hex.
    ASSERT_EQ(publicHex.size(), 64u);
    // The signing key must be readable and writable by its owner alone (0600).
    auto mode = std::filesystem::status(path("r.key")).permissions();
    EXPECT_EQ(mode & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // A second keygen must refuse to replace an existing key. The pubkey run below then also shows
    // that the file still holds the first key.
    ToolResult again = run({"keygen", path("r.key"), "--key-id", "42"});
    EXPECT_NE(again.exitCode, 0);
    EXPECT_NE(again.err.find("exists"), std::string::npos);

    ToolResult pub = run({"pubkey", path("r.key")});
    ASSERT_EQ(pub.exitCode, 0) << pub.err;
    EXPECT_EQ(pub.out, key.out);

    std::string entry = entryJson("1.4.0", "release");
    writeFile(path("release.json"), entry);
    writeFile(path("snapshot.json"), entryJson("1.5.0-rc.1", "snapshot"));
    ToolResult signed1 = run({"sign", "--key", path("r.key"), "--key-id", "42", "--entry",
                              path("release.json"), "--download", "https://d.example/a.tar.gz"});
    ASSERT_EQ(signed1.exitCode, 0) << signed1.err;
    // With exceptions off, bad JSON gives a discarded value, which the is_object check turns into
    // a plain test failure.
    nlohmann::json element = nlohmann::json::parse(signed1.out, nullptr, false);
    ASSERT_TRUE(element.is_object());
    EXPECT_EQ(element["entry"], entry);  // the file's bytes exactly, newlines included
    EXPECT_EQ(element["key_id"], 42);
    EXPECT_EQ(element["download"], "https://d.example/a.tar.gz");
    std::vector<std::uint8_t> signature;
    EXPECT_TRUE(base64Decode(element["signature"].get<std::string>(), signature));
    EXPECT_EQ(signature.size(), 64u);
    writeFile(path("release.element"), signed1.out);

    // Signing works without --key-id here, and plain http is accepted for 127.0.0.1. The same
    // scheme with another host is refused as insecure in BadInputFailsWithOneLine.
    ToolResult signed2 = run({"sign", "--key", path("r.key"), "--entry", path("snapshot.json"),
                              "--download", "http://127.0.0.1:8080/b.tar.gz"});
    ASSERT_EQ(signed2.exitCode, 0) << signed2.err;
    writeFile(path("snapshot.element"), signed2.out);

    // The argument order becomes the order of the entries: release is entry 0, snapshot entry 1.
    // The tampering below depends on it.
    ToolResult manifest = run({"manifest", path("release.element"), path("snapshot.element")});
    ASSERT_EQ(manifest.exitCode, 0) << manifest.err;
    writeFile(path("manifest.json"), manifest.out);

    std::vector<std::string> verify = {"verify",  "--key-id",   "42",       "--public",
                                       publicHex, "--platform", "linux-x64"};
    // Works on a copy of the shared arguments, so that one call's channel and file do not leak
    // into the next.
    auto verifyWith = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = verify;
        args.insert(args.end(), extra.begin(), extra.end());
        return run(args);
    };
    ToolResult release = verifyWith({"--channel", "release", path("manifest.json")});
    EXPECT_EQ(release.exitCode, 0) << release.err;
    // The accepted entry comes as version, file name and size; the other gets a line saying why it
    // was passed over.
    EXPECT_EQ(release.out, "1.4.0 bw.tar.gz 1234\n1.5.0-rc.1: a snapshot game entry\n");
    ToolResult snapshot = verifyWith({"--channel", "snapshot", path("manifest.json")});
    // The accepted entry is printed first even though it is second in the manifest.
    EXPECT_EQ(snapshot.out, "1.5.0-rc.1 bw.tar.gz 1234\n1.4.0: a release game entry\n");

    // One changed byte in the signed text.
    nlohmann::json doc = nlohmann::json::parse(manifest.out, nullptr, false);
    std::string text = doc["entries"][0]["entry"];
    // 1234 becomes 9234: still valid JSON of the same length, so only the signature can give the
    // change away.
    text[text.find("1234")] = '9';
    doc["entries"][0]["entry"] = text;
    writeFile(path("tampered.json"), doc.dump());
    ToolResult tampered = verifyWith({"--channel", "release", path("tampered.json")});
    // A rejected entry is reported on standard output and is no failure of the command. The
    // untouched snapshot entry still passes its signature check and is turned down only for its
    // channel.
    EXPECT_EQ(tampered.exitCode, 0);
    EXPECT_EQ(tampered.out,
              "entry 0: bad signature or untrusted key 42\n1.5.0-rc.1: a snapshot game entry\n");

    // A wrong public key accepts nothing.
    ToolResult other = run({"verify", "--key-id", "42", "--public", std::string(64, '0'),
                            "--platform", "linux-x64", path("manifest.json")});
    // Both entries name key id 42, the id given here, so a matching id does not help when the key
    // itself differs.
    EXPECT_EQ(other.out,
              "entry 0: bad signature or untrusted key 42\n"
              "entry 1: bad signature or untrusted key 42\n");
}

TEST_F(ReleaseTool, CompareAndIdentity) {
    // Numeric parts compare as numbers, 2 < 10; compared as text, "10" would come before "2".
    EXPECT_EQ(run({"compare", "1.0-rc.2", "1.0-rc.10"}).out, "-1\n");
    // A missing third number counts as 0.
    EXPECT_EQ(run({"compare", "1.2", "1.2.0"}).out, "0\n");
    // The part after "+" takes part in the order here, whereas Semantic Versioning ignores it.
    EXPECT_EQ(run({"compare", "1.0+b", "1.0"}).out, "1\n");

    // The seed comes from standard input or a file, never from the command line, where other
    // users see it.
    const std::string zeros(64, '0');
    ToolResult fromSeed = run({"identity", "-"}, zeros + "\n");
    ASSERT_EQ(fromSeed.exitCode, 0) << fromSeed.err;
    // A fixed result, so a change in how the identity is derived from the seed fails here.
    EXPECT_EQ(fromSeed.out, "19d3d919475deed4696b5d13018151d1af88b2bd3bcff048b45031c1f36d1858\n");
    writeFile(path("identity.key"), zeros + "\n");
    EXPECT_EQ(run({"identity", path("identity.key")}).out, fromSeed.out);
    ToolResult onCommandLine = run({"identity", zeros});
    // 64 hex digits as an argument are refused outright with the usage exit code, while a shorter
    // "1234" is taken as a file name in the bad-input cases.
    EXPECT_EQ(onCommandLine.exitCode, 2);
    EXPECT_EQ(onCommandLine.out, "");
    EXPECT_NE(onCommandLine.err.find("never taken from the command line"), std::string::npos)
        << onCommandLine.err;
}

TEST_F(ReleaseTool, BadInputFailsWithOneLine) {
    // The header and key id are well formed and only the seed is bad, so the error must name the
    // seed. The file not-json lacks the header and fails earlier, as no key file at all.
    writeFile(path("r.key.bad"), "brickwald release signing key v1\nkey_id 1\nseed 12zz\n");
    // "1" is refused as a version because it has a single number; "1.0" is the shortest form used
    // here that passes.
    writeFile(path("bad-entry.json"), entryJson("1", "release"));
    writeFile(path("good-entry.json"), entryJson("1.0", "release"));
    writeFile(path("not-json"), "{");
    writeFile(path("short.key"), "abcd\n");
    // The real key has id 3, which the case signing with --key-id 4 expects to see named in its
    // error.
    ASSERT_EQ(run({"keygen", path("r.key"), "--key-id", "3"}).exitCode, 0);

    // A command line and a piece of the error it must print; matching a piece leaves the rest of
    // the wording free to change.
    struct Case {
        std::vector<std::string> args;
        std::string errorPart;
    };
    // The sign cases have one fault each, so the expected message can come only from that fault. A
    // key id is one byte, hence 256 is just out of range. The two verify cases on not-json show
    // the order of checks: a malformed public key is reported before the manifest is looked at.
    const std::vector<Case> cases = {
        {{"frobnicate"}, "unknown command"},
        {{"keygen"}, "one output file"},
        {{"keygen", path("k2.key"), "--key-id", "256"}, "0 to 255"},
        {{"keygen", path("k2.key"), "--key-id"}, "needs a value"},
        {{"keygen", path("k2.key"), "--colour", "red"}, "unknown option"},
        {{"keygen", path("no/such/folder/k.key")}, "could not write"},
        {{"pubkey", path("missing.key")}, "could not open"},
        {{"pubkey", path("r.key.bad")}, "seed"},
        {{"pubkey", path("not-json")}, "not a release signing key"},
        {{"sign", "--key", path("r.key"), "--entry", path("bad-entry.json"), "--download",
          "https://d.example/x"},
         "bad version"},
        {{"sign", "--key", path("r.key"), "--entry", path("not-json"), "--download",
          "https://d.example/x"},
         "not a JSON object"},
        {{"sign", "--key", path("r.key"), "--entry", path("good-entry.json"), "--download",
          "http://d.example/x"},
         "insecure"},
        {{"sign", "--key", path("r.key"), "--key-id", "4", "--entry", path("good-entry.json"),
          "--download", "https://d.example/x"},
         "key id 3"},
        {{"sign", "--key", path("r.key"), "--entry", path("missing.json"), "--download",
          "https://d.example/x"},
         "could not open"},
        {{"sign", "--key", path("r.key"), "--entry", path("good-entry.json")}, "--download"},
        {{"manifest"}, "at least one"},
        {{"manifest", path("not-json")}, "not a JSON object"},
        {{"verify", "--key-id", "1", "--public", "xyz", path("not-json")}, "64 hex digits"},
        {{"verify", "--key-id", "1", "--public", std::string(64, 'a'), path("not-json")},
         "entries"},
        {{"verify", "--key-id", "1", "--public", std::string(64, 'a'), path("gone.json")},
         "could not open"},
        {{"compare", "1.0"}, "two versions"},
        {{"compare", "1", "1.0"}, "not a valid version"},
        {{"identity", "1234"}, "could not open"},
        {{"identity", path("short.key")}, "not 64 hex digits"},
        {{"identity", "-"}, "not 64 hex digits"},
    };
    for (const auto& c : cases) {
        ToolResult r = run(c.args);
        // Labels a failure with the command and its last argument, since all cases share these
        // lines.
        std::string what = c.args[0] + (c.args.size() > 1 ? " " + c.args.back() : "");
        EXPECT_GT(r.exitCode, 0) << what;  // a normal exit with a failure code, not a crash
        EXPECT_NE(r.err.find(c.errorPart), std::string::npos) << what << ": " << r.err;
        // The unknown command is exempt from the one-line rule; the other cases must print exactly
        // one line.
        if (c.args[0] != "frobnicate") {
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << what << ": " << r.err;
        }
        // Nothing may reach standard output on failure, or a redirected result could hold partial
        // data.
        EXPECT_TRUE(r.out.empty()) << what << ": " << r.out;
    }
    ToolResult usage = run({});
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_NE(usage.err.find("usage: brickwald-release"), std::string::npos);
    // Three cases name k2.key as output, and none may leave a file behind.
    EXPECT_FALSE(std::filesystem::exists(path("k2.key")));
}

}  // namespace
}  // namespace launcher
