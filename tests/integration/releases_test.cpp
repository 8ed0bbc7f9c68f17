// Update manifests, build downloads and news from the real stand-in service, read with the
// launcher's client and manifest parser against the release key the service prints.
#include <gtest/gtest.h>

#include "account/account_client.h"
#include "base/log.h"
#include "crypto/crypto.h"
#include "crypto/random.h"
#include "platform/names.h"
#include "release/archive_test_support.h"
#include "release/install_task.h"
#include "support/served_release.h"
#include "support/service_runner.h"
#include "support/temp_dir.h"

namespace launcher::testing {
namespace {

// Builds a folder of four signed releases, serves it from a child process and reads it back the
// way the launcher does. SetUp keeps the bytes of each build in `builds`, so a test can compare a
// download or an unpacked program with what was put in, independently of the manifest.
// fetchManifest takes the keys to trust as an argument, which lets one served manifest be read
// with the right key and with a wrong one. Each test has its own fixture, folder and service, so
// changing a served build in one test can't disturb another.
class Releases : public ::testing::Test {
protected:
    void SetUp() override {
        BRICKWALD_SKIP_WITHOUT_SERVICE();
        addRelease("game-1.0.0", R"({"kind":"game","channel":"release","version":"1.0.0",
            "title":"First light","notes":"Hello","protocol":60,
            "released_at":"2025-01-10T12:00:00Z"})",
                   "brickwald-1.0.0.zip", 5000);
        // The newest build is a real one: a tar.gz holding the game program (random bytes).
        std::string program(70000, '\0');
        // Random bytes barely compress, so the tar.gz stays around 70 KB and its middle byte,
        // which the install test changes, lies well inside the packed program.
        secureRandom(program.data(), program.size());
        gameProgram = "MZ" + program;
        // Filled before the call below, which is handed these bytes; '0' is the tar type of a
        // regular file.
        builds["brickwald-1.1.0.tar.gz"] =
            gzipBytes(tarMember(platform::gameProgramName(), '0', gameProgram) + tarEnd());
        addServedRelease(dir / "releases", "game-1.1.0",
                         R"({"kind":"game","channel":"release","version":"1.1.0",
            "title":"Deeper caves","protocol":61,"released_at":"2025-03-02T12:00:00Z"})",
                         platform, "brickwald-1.1.0.tar.gz", builds["brickwald-1.1.0.tar.gz"]);
        // The highest version of all, but on the snapshot channel, so it would show up first if
        // the channels were mixed.
        addRelease("game-1.2-rc.1", R"({"kind":"game","channel":"snapshot","version":"1.2-rc.1",
            "protocol":62,"released_at":"2025-04-01T12:00:00Z"})",
                   "brickwald-1.2-rc.1.zip", 3000);
        addRelease("launcher-1.5.0", R"({"kind":"launcher","channel":"release","version":"1.5.0",
            "released_at":"2025-03-05T12:00:00Z"})",
                   "brickwald-launcher-1.5.0.zip", 4000);
        // Port 0 lets the system pick a free port, so the base URL is known only once start has
        // returned.
        ASSERT_TRUE(service.start({"--port", "0", "--state", (dir / "state").string(), "--releases",
                                   (dir / "releases").string()}));
        ASSERT_EQ(service.releaseKeys().size(), 1u);
    }

    void addRelease(const std::string& folder, const std::string& meta, const std::string& file,
                    std::size_t size) {
        // Keyed by file name, because the download test looks the bytes up by the name in the
        // manifest entry.
        builds[file] = addServedRelease(dir / "releases", folder, meta, platform, file, size);
    }

    // A failed request is reported but doesn't end the test here, since ASSERT can't be used in a
    // function that returns a value.
    Manifest fetchManifest(const std::string& kind, const std::string& channel,
                           const std::vector<TrustedKey>& keys) {
        std::string body;
        const ApiError error = api().getUpdate(kind, platform, channel, "1.0.0", body);
        EXPECT_EQ(error.kind, ApiErrorKind::Ok) << userMessage(error);
        // Launcher entries are checked against "release" whatever channel was asked for; game
        // entries against the channel itself.
        return parseManifest(body, kind, platform, kind == "launcher" ? "release" : channel, keys);
    }

    // The member has the namespace's name, which works because a name before :: is looked up among
    // namespaces and types only. `dir` comes before `service`, so the service process is ended
    // before the folder object is destroyed.
    const std::string platform = platform::releasePlatformName();
    TempDir dir;
    ServiceRunner service;
    std::unique_ptr<Http> http = makeHttp("brickwald-launcher/test");
    std::map<std::string, std::string> builds;
    std::string gameProgram;  // inside the 1.1.0 build
    AccountClient api() const { return AccountClient(*http, service.baseUrl()); }
};

TEST_F(Releases, ManifestsOfEveryKindVerifyAndTheirBuildsDownload) {
    const Manifest game = fetchManifest("game", "release", service.releaseKeys());
    EXPECT_TRUE(game.understood);
    // front() is evaluated only when the check fails, so never on an empty list.
    EXPECT_TRUE(game.problems.empty()) << game.problems.front();
    ASSERT_EQ(game.releases.size(), 2u);
    EXPECT_EQ(game.releases[0].version, "1.1.0");
    EXPECT_EQ(game.releases[0].title, "Deeper caves");
    EXPECT_EQ(game.releases[1].version, "1.0.0");

    const Manifest snapshots = fetchManifest("game", "snapshot", service.releaseKeys());
    ASSERT_EQ(snapshots.releases.size(), 1u);
    EXPECT_EQ(snapshots.releases[0].version, "1.2-rc.1");

    const Manifest launcher = fetchManifest("launcher", "release", service.releaseKeys());
    EXPECT_TRUE(launcher.problems.empty());
    ASSERT_EQ(launcher.releases.size(), 1u);
    EXPECT_EQ(launcher.releases[0].version, "1.5.0");

    // Signed with another key than the one trusted: nothing is used.
    TrustedKey other = service.releaseKeys()[0];
    // One bit of the key differs and keyId stays the same, so the key's own bytes are what makes
    // the entries fail.
    other.publicKey[0] ^= 1;
    const Manifest untrusted = fetchManifest("game", "release", {other});
    EXPECT_TRUE(untrusted.releases.empty());
    // One problem for each of the two release-channel entries, 1.1.0 and 1.0.0.
    EXPECT_EQ(untrusted.problems.size(), 2u);

    // The build named by the newest entry downloads with the size and digest it names.
    for (const Release& release : {game.releases[0], launcher.releases[0]}) {
        SCOPED_TRACE(release.version);
        const auto path = dir / ("download-" + release.version);
        HttpRequest request;
        request.url = release.download;
        const HttpResponse response = http->download(request, path, release.file.size, {});
        ASSERT_EQ(response.status, 200) << response.error;
        EXPECT_EQ(std::filesystem::file_size(path), release.file.size);
        // The expected digest is wrapped in an optional, so a file that could not be hashed fails
        // as a mismatch.
        EXPECT_EQ(sha512File(path), std::optional<Sha512Digest>(release.file.sha512));
        EXPECT_EQ(readFile(path), builds[release.file.name]);
    }
}

// The newest game build installed as Play installs it: downloaded from the service, checked
// against the signed entry, unpacked and renamed into the versions folder. Served with other
// bytes than the signed ones, it is refused and nothing is installed.
TEST_F(Releases, TheNewestBuildInstallsVerifiedAndAChangedOneIsRefused) {
    const Manifest game = fetchManifest("game", "release", service.releaseKeys());
    ASSERT_FALSE(game.releases.empty());
    const Release& newest = game.releases[0];
    // Only the 1.1.0 build holds `gameProgram`; with another version the comparison below would
    // mean nothing.
    ASSERT_EQ(newest.version, "1.1.0");
    LauncherLog log;
    const auto versions = dir / "versions";
    std::filesystem::create_directories(versions);
    InstallResult result = runInstallTask(*http, newest, versions, nullptr, false, log);
    ASSERT_TRUE(result.success) << result.error;
    EXPECT_EQ(readFile(versions / "1.1.0" / platform::gameProgramName()), gameProgram);
    EXPECT_TRUE(std::filesystem::exists(versions / "1.1.0" / "entry.json"));

    // One byte changed on the service's side, after the entry was signed.
    std::string changed = builds["brickwald-1.1.0.tar.gz"];
    // Flipping one bit keeps the length, so the size still agrees with the entry and only the
    // content can give the change away.
    changed[changed.size() / 2] ^= 1;
    writeFile(dir / "releases" / "game-1.1.0" / "files" / platform / "brickwald-1.1.0.tar.gz",
              changed);
    // A second folder, because 1.1.0 is already installed in the first and would hide whether this
    // run installed anything.
    const auto others = dir / "other-versions";
    std::filesystem::create_directories(others);
    result = runInstallTask(*http, newest, others, nullptr, false, log);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.error, kDownloadDamaged);
    EXPECT_FALSE(std::filesystem::exists(others / "1.1.0"));
}

TEST_F(Releases, NewsListTheGameReleases) {
    const HttpResponse response = api().getJson("/v1/news", "");
    ASSERT_EQ(readApiError(response, false).kind, ApiErrorKind::Ok);
    // With false as the last argument, bad JSON gives a discarded value instead of an exception,
    // and the is_object check then fails.
    const nlohmann::json news = nlohmann::json::parse(response.body, nullptr, false);
    ASSERT_TRUE(news.is_object());
    ASSERT_TRUE(news.contains("items") && news["items"].is_array());
    std::map<std::string, nlohmann::json> byVersion;
    for (const nlohmann::json& item : news["items"]) {
        // value() throws on anything but an object, so this has to come first. Keying by version
        // makes the test independent of the order of the items.
        ASSERT_TRUE(item.is_object());
        byVersion[item.value("version", "")] = item;
    }
    ASSERT_EQ(byVersion.size(), 3u);  // the game's releases and snapshot, not the launcher
    EXPECT_EQ(byVersion["1.0.0"].value("title", ""), "First light");
    EXPECT_EQ(byVersion["1.0.0"].value("notes", ""), "Hello");
    EXPECT_EQ(byVersion["1.0.0"].value("released_at", "").substr(0, 10), "2025-01-10");
    EXPECT_EQ(byVersion["1.2-rc.1"].value("channel", ""), "snapshot");
}

}  // namespace
}  // namespace launcher::testing
