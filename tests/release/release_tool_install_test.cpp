// The release tool's unpack and fetch-check commands, run as child processes; fetch-check
// against the stand-in account service (a child process too).
#include <gtest/gtest.h>

#include "signing.h"
#include "support/local_server.h"
#include "support/run_program.h"
#include "support/service_process.h"
#include "support/temp_dir.h"

namespace launcher::testing {
namespace {

using ToolRun = ProgramRun;

// Runs the release tool with `args`; standard output and error are caught in files of `dir`.
ToolRun runTool(const TempDir& dir, const std::vector<std::string>& args) {
    // The program itself comes first and the caller's arguments follow unchanged; no shell quoting
    // is added here.
    std::vector<std::string> all = {BRICKWALD_RELEASE_TOOL};
    all.insert(all.end(), args.begin(), args.end());
    return runProgramIn(dir.path(), all);
}

// Lists everything below `folder` as relative paths, sorted because directory iteration has no
// fixed order. With the error code passed in, a folder that can't be opened gives an empty list
// instead of an exception, so an empty result alone does not prove that the folder exists.
std::vector<std::string> names(const std::filesystem::path& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec))
        out.push_back(std::filesystem::relative(entry.path(), folder).string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ReleaseToolUnpack, UnpacksLikeTheLauncher) {
    TempDir dir;
    // The sizes matter for the limits further down: "program" has 7 bytes and "aaaa" has 4,
    // together 11.
    writeFile(dir / "stage" / "game" / "brickwald", "program");
    writeFile(dir / "stage" / "game" / "data" / "a.txt", "aaaa");
    const std::string archive = (dir / "build.tar.gz").string();
    // -C makes the stored paths start at "game" instead of at the temporary folder.
    ASSERT_EQ(runProgram({"tar", "-C", (dir / "stage").string(), "-czf", archive, "game"},
                         {.outputPath = kDiscard, .errorPath = kDiscard}),
              0);

    // A missing folder is made.
    ToolRun ok = runTool(dir, {"unpack", archive, (dir / "out" / "new").string()});
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_EQ(names(dir / "out" / "new"),
              (std::vector<std::string>{"game", "game/brickwald", "game/data", "game/data/a.txt"}));
    EXPECT_EQ(readFile(dir / "out" / "new" / "game" / "data" / "a.txt"), "aaaa");

    // A folder with something in it is refused and left alone.
    ToolRun full = runTool(dir, {"unpack", archive, (dir / "out" / "new").string()});
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_EQ(full.err, "brickwald-release: The unpack folder must exist and be empty\n");
    // The first unpacking must survive the refused second one.
    EXPECT_EQ(readFile(dir / "out" / "new" / "game" / "brickwald"), "program");

    // Limits: the launcher's own refusals; nothing is left of a failed unpacking.
    struct Case {
        std::vector<std::string> options;
        std::string error;
    };
    // Each limit lies just below what the archive needs or clearly under it: the larger file has 7
    // bytes against 5, the total is 11 against 10, and there are four entries, two folders and two
    // files, against 2.
    const std::vector<Case> cases = {
        {{"--max-file", "5"}, "The archive is too large to unpack"},
        {{"--max-total", "10"}, "The archive is too large to unpack"},
        {{"--max-entries", "2"}, "The archive has too many files"},
    };
    // Made beforehand to show that a failed unpacking empties the folder but does not remove it.
    // All cases use the same folder, so anything left by one would make the next fail with the
    // "must exist and be empty" text instead.
    std::filesystem::create_directories(dir / "empty");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options[0]);
        std::vector<std::string> args = {"unpack", archive, (dir / "empty").string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ToolRun refused = runTool(dir, args);
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_EQ(refused.err, "brickwald-release: " + c.error + "\n");
        // Needed beside the next check, since names() also returns an empty list for a missing
        // folder.
        EXPECT_TRUE(std::filesystem::exists(dir / "empty"));
        EXPECT_EQ(names(dir / "empty"), std::vector<std::string>{});
    }
    ToolRun bad = runTool(dir, {"unpack", archive, (dir / "x").string(), "--max-file", "-1"});
    // A bad option value exits with 2, while work that was refused or failed exits with 1.
    EXPECT_EQ(bad.exitCode, 2);
}

class ReleaseToolFetchCheck : public ::testing::Test {
protected:
    // The key file and the release folders are written before the service starts, as it is given
    // their paths on its command line. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        release_signing::SigningKey key;
        // The id 5 must match the --key-id that the checks pass to the tool.
        release_signing::generateSigningKey(5, key);
        std::string error;
        ASSERT_TRUE(release_signing::writeKeyFile(dir / "release.key", key, error)) << error;
        const auto publicKey = release_signing::publicKeyOf(key);
        publicHex = toHex(Bytes(publicKey.data(), publicKey.size()));
        for (const char* version : {"1.0.0", "1.1.0"}) {
            const auto folder = dir / "releases" / (std::string("game-") + version);
            writeFile(folder / "release.json",
                      std::string(R"({"kind":"game","channel":"release","version":")") + version +
                          R"(","released_at":"2025-01-01T00:00:00Z"})");
            // The 200000 bytes of 1.0.0 come back in the expected texts of the misbehaviour test.
            // Random content makes sure that a body of the same length filled with 'x' has another
            // digest.
            std::string bytes(std::string(version) == "1.0.0" ? 200000 : 210000, '\0');
            secureRandom(bytes.data(), bytes.size());
            writeFile(folder / "files" / "linux-x64" / "build.zip", bytes);
        }
        ASSERT_TRUE(service.start(
            {"--releases", (dir / "releases").string(), "--key", (dir / "release.key").string()}));
    }

    // Names the kind, channel and platform that SetUp laid out. Needs a started service, since the
    // manifest address is built from its base URL.
    ToolRun check() {
        return runTool(
            dir, {"fetch-check", "--manifest",
                  service.baseUrl() + "/v1/client/update?platform=linux-x64&channel=release",
                  "--key-id", "5", "--public", publicHex, "--kind", "game", "--channel", "release",
                  "--platform", "linux-x64"});
    }

    // Members are destroyed in reverse order, so the service goes before the folder that holds its
    // releases and key.
    TempDir dir;
    ServiceProcess service;
    std::string publicHex;
};

TEST_F(ReleaseToolFetchCheck, EveryReleaseVerifies) {
    ToolRun run = check();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The output has one line for each release, the newer version first.
    EXPECT_EQ(run.out, "1.1.0 ok\n1.0.0 ok\n");
}

TEST_F(ReleaseToolFetchCheck, MisbehavingFilesGiveTheLaunchersTexts) {
    struct Case {
        nlohmann::json rule;
        std::string line;
    };
    // Each rule matches only the files of 1.0.0, so 1.1.0 must stay "ok" in every case. The first
    // body has the right length and fails on the digest alone; "short" has 5 bytes and is reported
    // by its size.
    const std::vector<Case> cases = {
        {{{"path", "/files/game-1.0.0/*"}, {"status", 200}, {"body", std::string(200000, 'x')}},
         "1.0.0 The download is damaged or tampered with (SHA-512 mismatch)"},
        {{{"path", "/files/game-1.0.0/*"}, {"cut_after", 5000}},
         "1.0.0 The download was cut short"},
        {{{"path", "/files/game-1.0.0/*"}, {"status", 404}, {"body", "gone"}},
         "1.0.0 The download failed (HTTP 404)"},
        {{{"path", "/files/game-1.0.0/*"}, {"status", 200}, {"body", "short"}},
         "1.0.0 The download has the wrong size (5 bytes, expected 200000)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Clears the rule of the previous case, so that only the current one is in force.
        service.admin("DELETE", "/admin/misbehaviour");
        ASSERT_FALSE(service.admin("POST", "/admin/misbehaviour", c.rule).is_null());
        ToolRun run = check();
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "1.1.0 ok\n" + c.line + "\n");
    }
    // A wrong key accepts nothing.
    ToolRun wrongKey =
        runTool(dir, {"fetch-check", "--manifest",
                      service.baseUrl() + "/v1/client/update?platform=linux-x64&channel=release",
                      "--key-id", "5", "--public", std::string(64, '1')});
    EXPECT_EQ(wrongKey.exitCode, 1);
    // The id is still 5 and the key has the usual 64 digits, so only its value differs. Not even
    // 1.1.0, which no rule touches, may be listed.
    EXPECT_EQ(wrongKey.out, "");
}

}  // namespace
}  // namespace launcher::testing
