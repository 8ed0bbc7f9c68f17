// The game install job end to end: build files served by the stand-in account service (a real
// child process) from a releases folder made here, with real zip and tar archives holding the
// sample game program.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/files.h"
#include "base/log.h"
#include "base/text.h"
#include "net/http.h"
#include "platform/disk_space.h"
#include "platform/names.h"
#include "release/install_task.h"
#include "release/installed_files.h"
#include "release/resumable_download.h"
#include "signing.h"
#include "support/local_server.h"
#include "support/service_process.h"
#include "support/temp_dir.h"

namespace launcher::testing {
namespace {

// Runs the install, repair, verify and removal functions against a real HTTP service, then checks
// both the returned result and what is left on disk. One signed set of archives and one service
// process are shared by the whole suite through static members, while each test gets its own
// temporary folder, log and HTTP client. SetUp first clears any fault rules left in the service,
// then fetches the manifest and fills the map of releases that the tests install from. Tests that
// need a fault add a rule through the admin address before they start the install, because the
// service outlives each test.
const std::string kProgram = platform::gameProgramName();

// A releases folder of the service's layout, one build per version, made once for the suite.
class Builds {
public:
    // One generated key serves both sides: the key file goes to the service for signing, and the
    // public half goes into `trusted` under the same id, 9, so that parseManifest can check what
    // the service signed.
    Builds() {
        release_signing::SigningKey key;
        release_signing::generateSigningKey(9, key);
        std::string error;
        // This is the one place that assigns `ok` from a result. The pack calls below can only
        // lower it to false, so a failure here is not covered up by a later archive that succeeds.
        ok = release_signing::writeKeyFile(dir / "release.key", key, error);
        trusted.push_back({9, release_signing::publicKeyOf(key)});
        const std::string game = readFile(SAMPLE_GAME_PATH);

        // The program at the archive's root.
        stage("root", {{kProgram, game}, {"README.txt", "Sample build 1.0.0"}});
        // -j drops the folder part of both paths, so the stage folder's name does not appear in
        // the archive and the two files sit at its root.
        pack("1.0.0", "brickwald-1.0.0-linux-x64.zip",
             {"zip", "-q", "-j", "OUT", stagePath("root", kProgram),
              stagePath("root", "README.txt")});
        // Everything inside one top folder.
        stage("top/brickwald-1.1.0", {{kProgram, game}, {"data/blocks.txt", "stone\ndirt\n"}});
        // -C makes tar start inside stage/top, so the stored names begin with brickwald-1.1.0/ and
        // the archive has exactly one top folder.
        pack("1.1.0", "brickwald-1.1.0-linux-x64.tar.gz",
             {"tar", "-C", (dir / "stage" / "top").string(), "-czf", "OUT", "brickwald-1.1.0"});
        // Two top folders and no program at the root.
        stage("two", {{"a/" + kProgram, game}, {"b/readme.txt", "b"}});
        pack("1.2.0", "brickwald-1.2.0-linux-x64.tar.gz",
             {"tar", "-C", (dir / "stage" / "two").string(), "-czf", "OUT", "a", "b"});
    }

    // Lays out files under stage/<name>, the input for pack. No folders are made here for paths
    // such as data/blocks.txt; that is left to writeFile.
    void stage(const std::string& name,
               const std::vector<std::pair<std::string, std::string>>& files) {
        for (const auto& [path, bytes] : files) {
            writeFile(dir / "stage" / name / path, bytes);
            // The program is copied as bytes, which loses its file mode. The execute bit is added
            // back so that the archive stores it and the install test can look for it after
            // unpacking. Text files get the bit too, which does no harm to these tests.
            std::filesystem::permissions(dir / "stage" / name / path,
                                         std::filesystem::perms::owner_exec,
                                         std::filesystem::perm_options::add);
        }
    }
    std::string stagePath(const std::string& name, const std::string& file) {
        return (dir / "stage" / name / file).string();
    }
    // Makes one release folder in the layout the service reads, with release.json beside
    // files/linux-x64, and runs the archiver to fill it. The command is taken by value because its
    // placeholder is replaced in place.
    void pack(const std::string& version, const std::string& file,
              std::vector<std::string> command) {
        const auto folder = dir / "releases" / ("game-" + version);
        std::filesystem::create_directories(folder / "files" / "linux-x64");
        writeFile(folder / "release.json", R"({"kind":"game","channel":"release","version":")" +
                                               version + R"(","released_at":"2025-01-0)" +
                                               version.substr(2, 1) + R"(T00:00:00Z"})");
        // std::replace compares whole elements, so just the argument that is exactly OUT becomes
        // the archive's path; an argument that merely contained those letters would stay as it is.
        std::replace(command.begin(), command.end(), std::string("OUT"),
                     (folder / "files" / "linux-x64" / file).string());
        // The archiver's output is discarded, so a missing zip or tar shows up just as `ok` being
        // false, which then keeps the service from being started.
        if (runProgram(command, {.outputPath = kDiscard, .errorPath = kDiscard}) != 0) ok = false;
    }

    TempDir dir;
    std::vector<TrustedKey> trusted;
    bool ok = true;
};

class InstallTask : public ::testing::Test {
protected:
    // Nothing is asserted here. The outcome is kept in serviceStarted, and SetUp asserts it, so a
    // failed start is reported by each test that runs.
    static void SetUpTestSuite() {
        builds = new Builds;
        service = new ServiceProcess;
        // The && matters: with an incomplete releases folder the service is not started at all.
        serviceStarted =
            builds->ok && service->start({"--releases", (builds->dir / "releases").string(),
                                          "--key", (builds->dir / "release.key").string()});
    }
    static void TearDownTestSuite() {
        // The service goes first, because it was started on the releases folder and key file that
        // belong to `builds`.
        delete service;
        delete builds;
    }

    // A fatal failure here makes GoogleTest skip the test body, so the tests can rely on all three
    // releases being in the map.
    void SetUp() override {
        ASSERT_TRUE(serviceStarted);
        // Rules outlive the test that added them, since the service is shared. They have to go
        // before the fetch below and before any install.
        service->admin("DELETE", "/admin/misbehaviour");
        HttpResponse reply = http->fetch(
            {.url = service->baseUrl() + "/v1/client/update?platform=linux-x64&channel=release"});
        ASSERT_EQ(reply.status, 200) << reply.error;
        Manifest manifest =
            parseManifest(reply.body, "game", "linux-x64", "release", builds->trusted);
        ASSERT_TRUE(manifest.problems.empty());
        // Each release is moved out of the manifest. The key is evaluated from r.version safely
        // because assignment evaluates its right side first, and std::move alone changes nothing.
        for (Release& r : manifest.releases)
            releases[r.version] = std::move(r);
        ASSERT_EQ(releases.size(), 3u);
    }

    // Installs into this test's own versions folder. No free-space function is passed, so the
    // task's default applies; the disk space test calls runInstallTask directly to supply one.
    InstallResult install(const Release& release,
                          std::shared_ptr<InstallProgress> progress = nullptr) {
        if (!progress) progress = std::make_shared<InstallProgress>();
        return runInstallTask(*http, release, versions, progress, false, log);
    }

    // Lists one level of a folder. With the error_code overload a folder that does not exist gives
    // an empty list instead of an exception, so comparing with an empty list means "absent or
    // empty". Sorting is needed because directory order is unspecified.
    std::vector<std::string> names(const std::filesystem::path& folder) const {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
            out.push_back(entry.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    // Whether a request for a build file has reached the service since its log was cleared.
    static bool fileRequested() {
        // Kept in a variable: a range-for over a member of the temporary reply would read it
        // after it is gone.
        const nlohmann::json log = service->admin("GET", "/admin/requests");
        // Calling value() on JSON that is not an object throws, and this runs on the canceller
        // thread, where an uncaught exception would end the process. An unusable reply therefore
        // counts as "not yet".
        if (!log.is_object()) return false;
        for (const auto& item : log.value("requests", nlohmann::json::array())) {
            if (item.value("path", "").starts_with("/files/")) return true;
        }
        return false;
    }

    // Matches any part of any line logged so far in this test. The log is made anew for each test,
    // but a line from an earlier install in the same test still counts.
    bool logged(const std::string& text) const {
        for (const LogLine& line : log.logSnapshot().lines)
            if (line.text.find(text) != std::string::npos) return true;
        return false;
    }

    static Builds* builds;
    static ServiceProcess* service;
    static bool serviceStarted;

    // Members are initialised in the order they are declared, so `dir` has to stay above
    // `versions`, which is built from it.
    std::unique_ptr<Http> http = makeHttp("brickwald-launcher-test");
    TempDir dir;
    std::filesystem::path versions = dir / "versions";  // made by the install
    LauncherLog log;
    // Keyed by version. Tests read it with operator[], which would quietly add an empty Release
    // for a mistyped version.
    std::map<std::string, Release> releases;
};

Builds* InstallTask::builds = nullptr;
ServiceProcess* InstallTask::service = nullptr;
bool InstallTask::serviceStarted = false;

TEST_F(InstallTask, InstallsBuildsWithTheProgramAtTheRootOrInOneTopFolder) {
    const std::string game = readFile(SAMPLE_GAME_PATH);
    // `extra` is the one entry expected beside the program and the install's own two files. For
    // 1.1.0 it is data, not brickwald-1.1.0, because the single top folder is stripped.
    for (const auto& [version, extra] :
         {std::pair<std::string, std::string>{"1.0.0", "README.txt"}, {"1.1.0", "data"}}) {
        SCOPED_TRACE(version);
        const auto progress = std::make_shared<InstallProgress>();
        const InstallResult result = install(releases[version], progress);
        ASSERT_TRUE(result.success) << result.error;
        EXPECT_FALSE(result.alreadyInstalled);
        EXPECT_FALSE(result.cancelled);
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(result.release.version, version);
        EXPECT_EQ(result.progress, progress);
        // Unpacking is the last phase reported, and the phase stays there once the job has ended;
        // there is no separate finished value to wait for.
        EXPECT_EQ(progress->phase.load(), InstallPhase::unpacking);
        EXPECT_EQ(progress->done.load(), progress->total.load());

        const auto folder = versions / version;
        // The comparison is exact, so a stray file at the top of the version folder fails the
        // test. Besides the build's content the install adds entry.json and the file list, which
        // verifyInstalledFiles reads later.
        std::vector<std::string> expected = {kProgram, extra, "entry.json", kFileListName};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names(folder), expected);
        EXPECT_EQ(readFile(folder / kProgram), game);
        EXPECT_NE(std::filesystem::status(folder / kProgram).permissions() &
                      std::filesystem::perms::owner_exec,
                  std::filesystem::perms::none);
        // The entry is stored byte for byte as it was signed. Writing it out again from parsed
        // JSON could change the bytes and so invalidate the signature.
        EXPECT_EQ(readFile(folder / "entry.json"), releases[version].entry);
        EXPECT_TRUE(logged("Installed version " + version));
        EXPECT_TRUE(logged("Verified " + releases[version].file.name));
    }
    EXPECT_EQ(readFile(versions / "1.1.0" / "data" / "blocks.txt"), "stone\ndirt\n");
    // Nothing temporary is left.
    EXPECT_EQ(names(versions), (std::vector<std::string>{"1.0.0", "1.1.0"}));
}

TEST_F(InstallTask, RefusedBuildsLeaveNothingBehind) {
    // A reference into the map stays valid through the releases[...] lookups below, as std::map
    // does not move its elements.
    const Release& good = releases["1.0.0"];
    struct Case {
        const char* name;
        std::string version;
        nlohmann::json rule;  // a misbehaviour of the build file's address, or null
        std::string error;
    };
    // The tampered body has exactly the size the manifest gives, so the size cannot expose it and
    // the hash has to. The cut case ends after 1000 bytes, and the two-folder case needs no rule
    // because the archive itself is at fault.
    const std::vector<Case> cases = {
        {"two top folders", "1.2.0", nullptr, "The build has no " + kProgram},
        {"tampered",
         "1.0.0",
         {{"path", "/files/game-1.0.0/*"},
          {"status", 200},
          {"body", std::string(good.file.size, 'x')}},
         "The download is damaged or tampered with (SHA-512 mismatch)"},
        {"cut off", "1.0.0", {{"path", "/files/game-1.0.0/*"}, {"cut_after", 1000}}, kHttpCutShort},
        {"missing",
         "1.0.0",
         {{"path", "/files/game-1.0.0/*"}, {"status", 404}, {"body", "gone"}},
         "The download failed (HTTP 404)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the rule of the previous case would still answer for the 1.0.0 file, and
        // the case would fail with the wrong error.
        service->admin("DELETE", "/admin/misbehaviour");
        if (!c.rule.is_null()) {
            // A null reply means that the service did not take the rule, so the case stops here
            // instead of running against an undisturbed download.
            ASSERT_FALSE(service->admin("POST", "/admin/misbehaviour", c.rule).is_null());
        }
        const InstallResult result = install(releases[c.version]);
        EXPECT_FALSE(result.success);
        EXPECT_FALSE(result.cancelled);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(installFailureText(result), "Could not install " + c.version + ": " + c.error);
        if (c.error == kHttpCutShort) {
            // A cut transfer keeps what arrived, and the validator to continue it, for the next
            // install of the same file; nothing else stays.
            const std::vector<std::string> left = names(versions);
            // This has to be fatal, since the next lines index the list. The names are sorted, so
            // the partial file comes before the same name with .resume added.
            ASSERT_EQ(left.size(), 2u);
            EXPECT_TRUE(left[0].starts_with(".partial-")) << left[0];
            EXPECT_EQ(left[1], left[0] + ".resume");
            // The next case installs the same file and would otherwise find this partial download.
            // Removing it also has to take the .resume record away for the empty check below to
            // hold.
            removePartialDownload(versions, releases[c.version].file);
        }
        EXPECT_EQ(names(versions), std::vector<std::string>{});
    }
}

TEST_F(InstallTask, AnInstalledVersionIsLeftUntouched) {
    ASSERT_TRUE(install(releases["1.1.0"]).success);
    // Stands for a file the player made. It is not in the archive, so an install that replaced the
    // folder would lose it.
    writeFile(versions / "1.1.0" / "saves" / "world.dat", "mine");
    const InstallResult again = install(releases["1.1.0"]);
    EXPECT_TRUE(again.success) << again.error;
    EXPECT_TRUE(again.alreadyInstalled);
    EXPECT_TRUE(logged("Version 1.1.0 was already installed"));
    EXPECT_EQ(readFile(versions / "1.1.0" / "saves" / "world.dat"), "mine");
    EXPECT_EQ(names(versions), std::vector<std::string>{"1.1.0"});
}

TEST_F(InstallTask, CancelledInstall) {
    // Slow the build file down so the flag is set while it arrives: once its request has reached
    // the service, which logs a request before the delay it was told to add.
    service->admin("POST", "/admin/misbehaviour", {{"path", "/files/*"}, {"delay_ms", 3000}});
    // Earlier tests may have left /files/ requests in the service's log. If they were not cleared
    // before the thread starts, fileRequested would be true at once and the flag could be set
    // before the download began.
    ASSERT_FALSE(service->admin("DELETE", "/admin/requests").is_null());
    const auto progress = std::make_shared<InstallProgress>();
    std::thread canceller([progress] {
        // The limit keeps join() from hanging if the request never arrives: after 60 seconds the
        // loop ends and the flag is set anyway. Polling every 20 ms leaves ample time within the
        // 3000 ms delay.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!fileRequested() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        progress->cancel = true;
    });
    const InstallResult result = install(releases["1.0.0"], progress);
    // A std::thread that is still joinable when destroyed terminates the program, so no assertion
    // that returns early may come between its creation and this line.
    canceller.join();
    EXPECT_FALSE(result.success);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.error, "Cancelled");
    EXPECT_EQ(installFailureText(result), "Download cancelled");
    // Unlike the cut transfer in RefusedBuildsLeaveNothingBehind, a cancelled one is expected to
    // leave neither a partial file nor a .resume record.
    EXPECT_EQ(names(versions), std::vector<std::string>{});
}

TEST_F(InstallTask, BadVersionNameTouchesNothing) {
    // Joined to the versions folder, ".." and "../1.0.0" lead outside it, and the empty name leads
    // to the folder itself.
    for (const std::string bad : {"..", "../1.0.0", ".unpack-0123456789ab", ""}) {
        // Works on a copy in which just the version is changed, so the file, address and signature
        // cannot be the cause of the refusal.
        Release release = releases["1.0.0"];
        release.version = bad;
        const InstallResult result = install(release);
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.error, "Bad version name");
    }
    // Stronger than an empty list: the folder must not even have been created, so the name has to
    // be checked before anything is written.
    EXPECT_FALSE(std::filesystem::exists(versions));
}

TEST_F(InstallTask, RemovesAnInstalledVersion) {
    ASSERT_TRUE(install(releases["1.1.0"]).success);
    EXPECT_TRUE(removeInstalledVersion(versions, "1.1.0", log));
    EXPECT_TRUE(logged("Removed Brickwald 1.1.0: no profile plays it any more"));
    EXPECT_EQ(names(versions), std::vector<std::string>{});

    // versions/.. is this test's own `dir`, so this file would be lost if the name were followed
    // rather than refused.
    writeFile(dir / "keep.txt", "x");
    EXPECT_FALSE(removeInstalledVersion(versions, "..", log));
    EXPECT_TRUE(logged("Could not remove Brickwald ..: Bad version name"));
    EXPECT_TRUE(std::filesystem::exists(dir / "keep.txt"));
}

TEST_F(InstallTask, RefusesBeforeDownloadingWhenTheDiskIsShort) {
    const Release& release = releases["1.1.0"];
    // The archive plus twice its size for unpacking.
    const std::uint64_t needed = 3 * release.file.size;
    std::vector<std::filesystem::path> asked;
    // Records each path it is asked about and reports one byte too few. For a file of 1000 bytes,
    // 3000 are needed and 2999 are reported.
    const FreeSpaceFn tight = [&](const std::filesystem::path& at) {
        asked.push_back(at);
        return std::optional<std::uint64_t>(needed - 1);
    };
    const InstallResult refused =
        runInstallTask(*http, release, versions, nullptr, false, log, tight);
    EXPECT_FALSE(refused.success);
    EXPECT_TRUE(refused.noSpace);
    const std::string text = "Not enough free space: " + formatSize(needed) + " needed, " +
                             formatSize(needed - 1) + " free on " + toUtf8(versions);
    EXPECT_EQ(refused.error, text);
    EXPECT_EQ(installFailureText(refused), text);
    // The space is asked for once, about the versions folder itself.
    EXPECT_EQ(asked, std::vector<std::filesystem::path>{versions});
    // The call passed no progress, yet the result carries one, so a caller can read it without a
    // null check. Zero bytes done shows that the refusal came before the download.
    EXPECT_EQ(refused.progress->done.load(), 0);
    EXPECT_EQ(names(versions), std::vector<std::string>{});

    const FreeSpaceFn enough = [&](const std::filesystem::path&) {
        return std::optional<std::uint64_t>(needed);
    };
    // Exactly the needed amount is enough, so the limit is inclusive.
    EXPECT_TRUE(runInstallTask(*http, release, versions, nullptr, false, log, enough).success);
    // The system's own figure for a real folder.
    EXPECT_TRUE(platform::freeSpace(versions).has_value());
    // A path that does not exist yet must still give a figure, since the versions folder may not
    // have been made when the first install asks.
    EXPECT_TRUE(platform::freeSpace(versions / "not" / "made" / "yet").has_value());
}

TEST_F(InstallTask, VerifyFindsChangedMissingAndAddedFilesAndRepairRestoresThem) {
    ASSERT_TRUE(install(releases["1.1.0"]).success);
    const auto folder = versions / "1.1.0";
    ASSERT_TRUE(std::filesystem::exists(folder / kFileListName));
    // A fresh install verifies as clean, so entry.json and the file list, which are not part of
    // the archive, must not be reported as added.
    EXPECT_TRUE(verifyInstalledFiles(folder).clean());

    std::string blocks = readFile(folder / "data" / "blocks.txt");
    // Index 2 is the o of "stone", and flipping 0x20 makes it O. As the length stays the same, the
    // change can be found from the content but not from the size.
    blocks[2] ^= 0x20;  // one changed byte, same size
    writeFile(folder / "data" / "blocks.txt", blocks);
    std::filesystem::remove(folder / kProgram);
    writeFile(folder / "data" / "extra.txt", "not from the build");
    const VerifyReport damaged = verifyInstalledFiles(folder);
    EXPECT_EQ(damaged.list, FileListStatus::read);
    // Paths are relative to the version folder and use forward slashes, and each damaged file
    // appears in just one of the three lists.
    EXPECT_EQ(damaged.changed, std::vector<std::string>{"data/blocks.txt"});
    EXPECT_EQ(damaged.missing, std::vector<std::string>{kProgram});
    EXPECT_EQ(damaged.added, std::vector<std::string>{"data/extra.txt"});
    EXPECT_FALSE(damaged.clean());

    const InstallResult repaired = runRepairTask(*http, releases["1.1.0"], versions, nullptr, log);
    ASSERT_TRUE(repaired.success) << repaired.error;
    EXPECT_TRUE(repaired.repaired);
    EXPECT_TRUE(logged("Repaired version 1.1.0"));
    EXPECT_TRUE(verifyInstalledFiles(folder).clean());
    EXPECT_EQ(readFile(folder / "data" / "blocks.txt"), "stone\ndirt\n");
    EXPECT_EQ(readFile(folder / kProgram), readFile(SAMPLE_GAME_PATH));
    // Repair also takes away the added file, whereas a second plain install leaves an existing
    // version as it is.
    EXPECT_FALSE(std::filesystem::exists(folder / "data" / "extra.txt"));
    EXPECT_EQ(names(versions), std::vector<std::string>{"1.1.0"});
}

TEST_F(InstallTask, AVersionWithoutAListSaysSo) {
    ASSERT_TRUE(install(releases["1.0.0"]).success);
    const auto folder = versions / "1.0.0";
    std::filesystem::remove(folder / kFileListName);
    // A list that is absent and one that cannot be read are told apart, so neither is mistaken for
    // a folder whose files are all in order.
    EXPECT_EQ(verifyInstalledFiles(folder).list, FileListStatus::missing);
    writeFile(folder / kFileListName, "not a list");
    EXPECT_EQ(verifyInstalledFiles(folder).list, FileListStatus::damaged);
}

}  // namespace
}  // namespace launcher::testing
