// Resumed downloads against a real file server on 127.0.0.1 (range_server.py) that cuts the
// transfer, ignores Range, answers a Range with 200, changes the file between attempts, sends a
// Content-Range for other bytes or refuses the range: every road ends with the signed file
// verified or a clean start, never with other bytes accepted.
#include <gtest/gtest.h>

#include <set>

#include "base/files.h"
#include "base/log.h"
#include "base/record_file.h"
#include "crypto/crypto.h"
#include "crypto/encoding.h"
#include "net/http.h"
#include "platform/names.h"
#include "release/launcher_update.h"
#include "release/resumable_download.h"
#include "support/range_server.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace launcher::testing {
namespace {

std::string pattern(std::size_t size, unsigned salt) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + salt) ^ (i >> 9));
    return bytes;
}

constexpr const char* kName = "brickwald-2.0.0-linux-x64.tar.gz";

class ResumedDownload : public ::testing::Test {
protected:
    // One server for the suite: starting python takes a while on a busy machine.
    static void SetUpTestSuite() { shared = new RangeServer(RANGE_SERVER_SCRIPT); }
    static void TearDownTestSuite() {
        delete shared;
        shared = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(server.running());
        writeFile(server.files() / kName, body);
        server.takeRequests();
    }

    // The signed release of `body`, fetched from the server with the behaviour `query`.
    Release release(const std::string& query) const {
        Release r;
        r.version = "2.0.0";
        r.download = server.url(kName, query);
        r.file.name = kName;
        r.file.size = body.size();
        r.file.sha512 = sha512(body);
        return r;
    }

    bool run(const std::string& query) {
        error.clear();
        statuses.clear();
        progress = std::make_unique<InstallProgress>();
        return downloadResumable(*http, release(query), versions.path(), *progress, error,
                                 [this](const std::string& text) { statuses.push_back(text); });
    }

    std::filesystem::path partial() const {
        return partialDownloadPath(versions.path(), release("").file);
    }
    std::filesystem::path record() const {
        std::filesystem::path p = partial();
        p += ".resume";
        return p;
    }
    std::uintmax_t partialSize() const {
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(partial(), ec);
        return ec ? 0 : size;
    }
    bool said(const std::string& start) const {
        for (const std::string& text : statuses)
            if (text.starts_with(start)) return true;
        return false;
    }

    static RangeServer* shared;
    RangeServer& server = *shared;
    std::string body = pattern(1 << 20, 7);
    TempDir versions;
    std::unique_ptr<Http> http = makeHttp("brickwald-launcher-test");
    std::unique_ptr<InstallProgress> progress;
    std::string error;
    std::vector<std::string> statuses;
};

RangeServer* ResumedDownload::shared = nullptr;

TEST_F(ResumedDownload, ACutDownloadKeepsWhatArrivedUnderTheFilesSignedDigest) {
    EXPECT_FALSE(run("cut=300000"));
    EXPECT_EQ(error, kHttpCutShort);
    EXPECT_EQ(partial().filename().string(),
              ".partial-" + toHex(Bytes(release("").file.sha512.data(), 64)));
    EXPECT_EQ(readFile(partial()), body.substr(0, 300000));
    EXPECT_TRUE(std::filesystem::exists(record()));
}

TEST_F(ResumedDownload, EveryServerBehaviourEndsVerifiedOrCleanlyRestarted) {
    const std::uint64_t half = body.size() / 2;
    struct Case {
        const char* name;
        std::string second;    // the query of the second attempt
        bool ranged;           // the second attempt asks from the cut on
        bool continued;        // and appends to what was kept
        std::size_t requests;  // requests of the second attempt
    };
    const std::vector<Case> cases = {
        {"honours Range", "", true, true, 1},
        {"ignores Range", "range=ignore", true, false, 1},
        {"refuses the range", "range=refuse", true, false, 2},
        {"Content-Range before the file's end", "range=early", true, false, 2},
        {"Last-Modified as validator", "validator=lastmod", true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(versions.path());
        std::filesystem::create_directories(versions.path());
        const std::string validator =
            c.second == "validator=lastmod" ? "validator=lastmod&" : std::string();
        ASSERT_FALSE(run(validator + "cut=" + std::to_string(half)));
        ASSERT_EQ(partialSize(), half);
        server.takeRequests();

        ASSERT_TRUE(run(c.second)) << error;
        const std::vector<std::string> requests = server.takeRequests();
        ASSERT_EQ(requests.size(), c.requests);
        EXPECT_EQ(requests[0].find("\"range\": \"bytes=" + std::to_string(half) + "-\"") !=
                      std::string::npos,
                  c.ranged)
            << requests[0];
        EXPECT_EQ(requests[0].find("\"if_range\": \"\"") == std::string::npos, c.ranged);
        if (c.requests > 1) {
            EXPECT_NE(requests[1].find("\"range\": \"\""), std::string::npos) << requests[1];
        }
        EXPECT_EQ(said("Continued " + std::string(kName)), c.continued);
        EXPECT_TRUE(said("Verified " + std::string(kName)));
        EXPECT_EQ(readFile(partial()), body);
        EXPECT_FALSE(std::filesystem::exists(record()));
        EXPECT_EQ(progress->done.load(), static_cast<std::int64_t>(body.size()));
    }
}

TEST_F(ResumedDownload, CutsAtEveryOffsetResumeToTheSignedFile) {
    for (const std::uint64_t cut :
         {std::uint64_t(1), std::uint64_t(65536), std::uint64_t(body.size() - 1)}) {
        SCOPED_TRACE(cut);
        std::filesystem::remove_all(versions.path());
        std::filesystem::create_directories(versions.path());
        ASSERT_FALSE(run("cut=" + std::to_string(cut)));
        // A second cut further on, continued from the first.
        ASSERT_FALSE(
            run("cut=" + std::to_string(std::min<std::uint64_t>(cut + 1000, body.size() - 1))));
        EXPECT_EQ(readFile(partial()),
                  body.substr(0, std::min<std::uint64_t>(cut + 1000, body.size() - 1)));
        ASSERT_TRUE(run("")) << error;
        EXPECT_EQ(readFile(partial()), body);
    }
}

TEST_F(ResumedDownload, AFileChangedOnTheServerIsNeverAcceptedHalfAndHalf) {
    const std::string signedBody = body;
    const std::uint64_t half = body.size() / 2;
    for (const std::string mode : {"", "range=blind"}) {
        SCOPED_TRACE(mode);
        std::filesystem::remove_all(versions.path());
        std::filesystem::create_directories(versions.path());
        // The first attempt gets another file (new validator), cut at half...
        writeFile(server.files() / kName, pattern(body.size(), 99));
        ASSERT_FALSE(run("cut=" + std::to_string(half)));
        ASSERT_EQ(partialSize(), half);
        // ...the second the signed one. If-Range sees the change and the whole file comes; a
        // server that misses it sends the rest of the new file, the whole-file hash refuses the
        // mix, and the file is fetched again from the start.
        writeFile(server.files() / kName, signedBody);
        server.takeRequests();
        ASSERT_TRUE(run(mode)) << error;
        EXPECT_EQ(readFile(partial()), signedBody);
        EXPECT_EQ(server.takeRequests().size(), mode.empty() ? 1u : 2u);
        EXPECT_EQ(said("The continued download of"), !mode.empty());
    }
}

TEST_F(ResumedDownload, WhatCannotBeContinuedLeavesNothingBehind) {
    const std::uint64_t half = body.size() / 2;
    struct Case {
        const char* name;
        std::string query;
        std::string signedBody;  // what the entry signs
        std::string error;
    };
    const std::vector<Case> cases = {
        // Without a usable validator nothing can be asked for with If-Range.
        {"no validator", "validator=none&cut=" + std::to_string(half), body, kHttpCutShort},
        {"weak ETag", "validator=weak&cut=" + std::to_string(half), body, kHttpCutShort},
        {"a longer file than signed", "", body.substr(0, body.size() - 1), kHttpTooLarge},
        {"another file of the signed size", "", pattern(body.size(), 3), kDownloadDamaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string served = body;
        body = c.signedBody;
        EXPECT_FALSE(run(c.query));
        body = served;
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(std::filesystem::is_empty(versions.path()));
    }
}

TEST_F(ResumedDownload, TheKeptFileNeverGrowsPastTheSignedSize) {
    // Keep the first half, then serve a file one byte longer than signed: its tail does not end
    // where the signed file ends, so the whole file comes, and it is refused as it overflows.
    const std::uint64_t half = body.size() / 2;
    ASSERT_FALSE(run("cut=" + std::to_string(half)));
    writeFile(server.files() / kName, body + "x");
    EXPECT_FALSE(run(""));
    EXPECT_EQ(error, kHttpTooLarge);
    EXPECT_FALSE(std::filesystem::exists(partial()));
    EXPECT_FALSE(std::filesystem::exists(record()));
}

TEST_F(ResumedDownload, AValidatorThatCannotBeSentStartsOver) {
    // A kept half whose record names a validator that would split the request.
    writeFile(partial(), body.substr(0, body.size() / 2));
    RecordWriter record;
    record.addText(1, "\"a\"\r\nX-Injected: 1");
    std::string why;
    ASSERT_TRUE(writeRecordFile(this->record(), "LPRT", record.payload(), why)) << why;
    ASSERT_TRUE(run("")) << error;
    const std::vector<std::string> requests = server.takeRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find("\"range\": \"\""), std::string::npos) << requests[0];
    EXPECT_EQ(readFile(partial()), body);
}

// Links planted in place of the partial file and its record (by whoever could write the versions
// folder) are moved aside and reported; the download writes a file of its own, and the links'
// targets keep their bytes and their mode.
TEST_F(ResumedDownload, PlantedLinksAreMovedAsideAndTheirTargetsLeftAlone) {
    TempDir elsewhere;
    const std::filesystem::path victim = elsewhere / "victim.txt";
    writeFile(victim, "someone else's file\n");
    const auto everyoneReads =
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
        std::filesystem::perms::group_read | std::filesystem::perms::others_read;
    std::filesystem::permissions(victim, everyoneReads);
    std::error_code ec;
    std::filesystem::create_symlink(victim, partial(), ec);
    if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
    std::filesystem::create_symlink(victim, record(), ec);
    ASSERT_FALSE(ec) << ec.message();

    ASSERT_TRUE(run("")) << error;
    EXPECT_EQ(readFile(victim), "someone else's file\n");
    EXPECT_EQ(std::filesystem::status(victim).permissions() & std::filesystem::perms::all,
              everyoneReads);
    EXPECT_EQ(readFile(partial()), body);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(partial())));
    std::filesystem::path aside = partial();
    aside += ".damaged";
    EXPECT_TRUE(std::filesystem::is_symlink(aside));
    EXPECT_TRUE(said(toUtf8(partial()) + " is not a regular file (kept as " +
                     toUtf8(aside.filename()) + ")"));
    EXPECT_TRUE(said(toUtf8(record()) + " is not a regular file"));
}

TEST_F(ResumedDownload, PartialFilesNoReleaseNeedsAreRemoved) {
    const std::string keep(128, 'a');
    const std::string drop(128, 'b');
    for (const std::string& hex : {keep, drop}) {
        writeFile(versions / (".partial-" + hex), "part");
        writeFile(versions / (".partial-" + hex + ".resume"), "record");
    }
    writeFile(versions / "1.0.0" / "entry.json", "{}");
    EXPECT_EQ(removeUnneededPartials(versions.path(), {keep}), 1);
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(versions.path()))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left,
              (std::set<std::string>{".partial-" + keep, ".partial-" + keep + ".resume", "1.0.0"}));
}

TEST_F(ResumedDownload, AValidatorThatCannotBeSavedIsSaidAndTheDownloadStillVerifies) {
    // A folder where the record's temporary file goes: the validator cannot be written.
    std::filesystem::path temporary = record();
    temporary += ".tmp";
    std::filesystem::create_directories(temporary);
    ASSERT_TRUE(run("")) << error;
    EXPECT_EQ(readFile(partial()), body);
    EXPECT_TRUE(
        said("Could not save " + toUtf8(record()) + " (could not create a temporary file: " +
             std::generic_category().message(EISDIR) + "): a cut download will start over"));
}

// The launcher's own update takes the road of game installs: a cut download stays beside the
// launcher, the periodic clean-up leaves it, and the next attempt asks only for the rest.
TEST_F(ResumedDownload, TheLaunchersOwnUpdateContinuesACutDownload) {
    const std::string programName = platform::launcherProgramName();
    TempDir packed;
    const std::string program = std::string(
                                    "\x7f"
                                    "ELF") +
                                pattern(300000, 5);
    writeFile(packed / programName, program);
    const std::string archiveName = "brickwald-launcher-2.0.0-linux-x64.tar.gz";
    ASSERT_EQ(runProgram({"tar", "-czf", toUtf8(server.files() / archiveName), "-C",
                          toUtf8(packed.path()), programName}),
              0);
    const std::string archive = readFile(server.files() / archiveName);
    const std::uint64_t half = archive.size() / 2;
    Release release;
    release.kind = "launcher";
    release.version = "2.0.0";
    release.file.name = archiveName;
    release.file.size = archive.size();
    release.file.sha512 = sha512(archive);

    TempDir beside;
    const std::filesystem::path launcherPath = beside / programName;
    writeFile(launcherPath, "the running launcher");
    const std::filesystem::path partial =
        partialDownloadPath(beside.path(), release.file, kLauncherPartialPrefix);
    LauncherLog log;
    release.download = server.url(archiveName, "cut=" + std::to_string(half));
    const LauncherUpdateResult cut = runLauncherUpdateTask(
        *http, release, launcherPath, std::make_shared<InstallProgress>(), log);
    EXPECT_FALSE(cut.success);
    EXPECT_EQ(cut.error, kHttpCutShort);
    EXPECT_EQ(readFile(partial), archive.substr(0, half));
    EXPECT_FALSE(cleanUpOldLaunchers(launcherPath));
    EXPECT_TRUE(std::filesystem::exists(partial));
    server.takeRequests();

    release.download = server.url(archiveName);
    const LauncherUpdateResult done = runLauncherUpdateTask(
        *http, release, launcherPath, std::make_shared<InstallProgress>(), log);
    ASSERT_TRUE(done.success) << done.error;
    const std::vector<std::string> requests = server.takeRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find("\"range\": \"bytes=" + std::to_string(half) + "-\""),
              std::string::npos)
        << requests[0];
    EXPECT_NE(log.allText().find("Continued " + archiveName + " after "), std::string::npos);
    EXPECT_EQ(readFile(launcherPath), program);
    EXPECT_EQ(readFile(oldLauncherPath(launcherPath)), "the running launcher");
    EXPECT_FALSE(std::filesystem::exists(partial));

    // The uninstall takes a partial download that is left.
    writeFile(partial, "part");
    removeUpdateLeftovers(launcherPath);
    EXPECT_FALSE(std::filesystem::exists(partial));
}

}  // namespace
}  // namespace launcher::testing
