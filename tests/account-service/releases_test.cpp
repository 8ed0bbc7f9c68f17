// Manifests, build files and news of the stand-in account service, checked with the launcher's
// own manifest parser against the key the service signs with.
#include <gtest/gtest.h>

#include "release/release_entry.h"
#include "signing.h"
#include "support/served_release.h"
#include "support/service_process.h"
#include "support/temp_dir.h"

namespace launcher::testing {
namespace {

// Starts a fresh account service for each test over a temporary folder of signed releases, then
// reads its manifests, files and news back over HTTP. SetUp writes the key file and the release
// folders before the process starts and passes both paths on its command line. The public half of
// the key goes into `trusted`, which the manifest helper hands to the parser, and `files` keeps
// the expected content under the file name for the download test. Because the folder stays in use
// while the service runs, a test can add to it later and look for the change in the next reply.
class AccountServiceReleases : public ::testing::Test {
protected:
    void SetUp() override {
        release_signing::SigningKey key;
        // The id 7 has to agree with the entry in `trusted` and with the start-up line compared at
        // the end of SetUp, which is "7 " followed by the public key in hex.
        release_signing::generateSigningKey(7, key);
        std::string error;
        ASSERT_TRUE(release_signing::writeKeyFile(dir / "release.key", key, error)) << error;
        const auto publicKey = release_signing::publicKeyOf(key);
        trusted.push_back({7, publicKey});

        addRelease("game-1.0.0", R"({"kind":"game","channel":"release","version":"1.0.0",
            "title":"First","notes":"Hello","protocol":60,"released_at":"2025-01-01T00:00:00Z"})",
                   "brickwald-1.0.0-linux-x64.tar.gz", 100000);
        addRelease("game-1.1.0", R"({"kind":"game","channel":"release","version":"1.1.0",
            "title":"Second","protocol":61,"released_at":"2025-02-01T00:00:00Z"})",
                   "brickwald-1.1.0-linux-x64.zip", 3000);
        addRelease("game-1.2-rc.1", R"({"kind":"game","channel":"snapshot","version":"1.2-rc.1",
            "released_at":"2025-03-01T00:00:00Z"})",
                   "brickwald-1.2-rc.1-linux-x64.zip", 2000);
        addRelease("launcher-1.5.0", R"({"kind":"launcher","channel":"release","version":"1.5.0",
            "released_at":"2025-03-02T00:00:00Z"})",
                   "brickwald-launcher-1.5.0-linux-x64.zip", 1000);
        // The version "one" is not a version number. This folder must not show up in a manifest,
        // and its file must not be downloadable although it lies on disk.
        addRelease("broken", R"({"kind":"game","channel":"release","version":"one"})",
                   "brickwald.zip", 10);

        // A fatal failure in SetUp makes gtest skip the test body, so no test talks to a service
        // that did not start.
        ASSERT_TRUE(service.start(
            {"--releases", (dir / "releases").string(), "--key", (dir / "release.key").string()}));
        EXPECT_EQ(service.releaseKey(), "7 " + toHex(Bytes(publicKey.data(), publicKey.size())));
    }

    void addRelease(const std::string& folder, const std::string& meta, const std::string& file,
                    std::size_t size) {
        // The key is the file name without the folder, so a second release with the same file name
        // would replace the first one's entry.
        files[file] = addServedRelease(dir / "releases", folder, meta, "linux-x64", file, size);
    }

    // kind and channel tell the parser what to expect and must agree with the query. ASSERT macros
    // work only in functions returning void, so a failed request is recorded with EXPECT and ends
    // in an empty Manifest.
    Manifest manifest(const std::string& query, const std::string& kind,
                      const std::string& channel) {
        const auto r = service.client().Get(query.c_str());
        EXPECT_TRUE(r);
        if (!r) return {};
        EXPECT_EQ(r->status, 200) << r->body;
        return parseManifest(r->body, kind, "linux-x64", channel, trusted);
    }

    TempDir dir;
    // Declared after dir and so destroyed before it: the child is gone before the folder it reads
    // from is.
    ServiceProcess service;
    std::vector<TrustedKey> trusted;
    std::map<std::string, std::string> files;
};

TEST_F(AccountServiceReleases, ManifestsVerifyWithTheLaunchersParser) {
    // `current` does not shorten the list: 1.0.0 is still expected in it, after the newer 1.1.0.
    const Manifest releases = manifest(
        "/v1/client/update?platform=linux-x64&channel=release&current=1.0.0", "game", "release");
    EXPECT_TRUE(releases.understood);
    EXPECT_TRUE(releases.problems.empty());
    ASSERT_EQ(releases.releases.size(), 2u);
    EXPECT_EQ(releases.releases[0].version, "1.1.0");
    EXPECT_EQ(releases.releases[1].version, "1.0.0");
    EXPECT_EQ(releases.releases[1].title, "First");
    EXPECT_EQ(releases.releases[1].protocol, 60);

    const Manifest snapshots =
        manifest("/v1/client/update?platform=linux-x64&channel=snapshot", "game", "snapshot");
    ASSERT_EQ(snapshots.releases.size(), 1u);
    EXPECT_EQ(snapshots.releases[0].version, "1.2-rc.1");

    const Manifest launchers =
        manifest("/v1/launcher/update?platform=linux-x64&current=1.4.0", "launcher", "release");
    ASSERT_EQ(launchers.releases.size(), 1u);
    EXPECT_EQ(launchers.releases[0].version, "1.5.0");

    EXPECT_TRUE(
        manifest("/v1/client/update?platform=windows-x64&channel=release", "game", "release")
            .releases.empty());

    // Another key: every entry is refused.
    std::vector<TrustedKey> other = trusted;
    // The id stays 7 and one bit of the key changes, so the key's bytes are the only difference.
    // Both entries, 1.1.0 and 1.0.0, must then be reported as problems.
    other[0].publicKey[0] ^= 1;
    const auto r = service.client().Get("/v1/client/update?platform=linux-x64&channel=release");
    EXPECT_EQ(parseManifest(r->body, "game", "linux-x64", "release", other).problems.size(), 2u);

    // An unknown channel, a game query without a platform, and a launcher query without one.
    for (const char* bad : {"/v1/client/update?platform=linux-x64&channel=beta",
                            "/v1/client/update?channel=release", "/v1/launcher/update"}) {
        const auto refused = service.client().Get(bad);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 400) << bad;
        EXPECT_EQ(nlohmann::json::parse(refused->body)["error"], "invalid_request");
    }
}

TEST_F(AccountServiceReleases, DownloadsMatchTheSignedSizeAndDigest) {
    Manifest all =
        manifest("/v1/client/update?platform=linux-x64&channel=release", "game", "release");
    const Manifest snapshots =
        manifest("/v1/client/update?platform=linux-x64&channel=snapshot", "game", "snapshot");
    all.releases.insert(all.releases.end(), snapshots.releases.begin(), snapshots.releases.end());
    // Two releases and one snapshot. Asserted before the loop, since an empty list would let the
    // test pass without a single download.
    ASSERT_EQ(all.releases.size(), 3u);
    for (const Release& release : all.releases) {
        ASSERT_TRUE(release.download.starts_with(service.baseUrl() + "/files/"))
            << release.download;
        // client() is already bound to the base address, so only the path from "/files/" on is
        // passed. The prefix check above makes this cut exact.
        const auto r =
            service.client().Get(release.download.substr(service.baseUrl().size()).c_str());
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 200);
        // Size and digest come from the manifest, the content below from what was stored at
        // set-up, so the body is held against both.
        EXPECT_EQ(r->body.size(), release.file.size);
        EXPECT_EQ(sha512(r->body), release.file.sha512) << release.version;
        EXPECT_EQ(r->body, files[release.file.name]);
    }
    // Only the catalogue's own files are served.
    for (const char* path : {"/files/game-1.0.0/linux-x64/release.json",
                             "/files/game-1.0.0/linux-x64/..%2F..%2Frelease.json",
                             "/files/broken/linux-x64/brickwald.zip"}) {
        // The paths ask for metadata instead of a build, for a file two folders up with the
        // slashes written as %2F, and for the file of the release whose version is "one".
        const auto r = service.client().Get(path);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 404) << path;
    }
}

TEST_F(AccountServiceReleases, NewReleasesAndNewsAppearWithoutARestart) {
    addRelease("game-1.3.0", R"({"kind":"game","channel":"release","version":"1.3.0",
        "title":"Third","notes":"More blocks","released_at":"2025-04-01T00:00:00Z"})",
               "brickwald-1.3.0-linux-x64.zip", 500);
    // The service has been running since SetUp, so this request must pick up the folder just
    // added: 3 releases instead of 2.
    const Manifest releases =
        manifest("/v1/client/update?platform=linux-x64&channel=release", "game", "release");
    ASSERT_EQ(releases.releases.size(), 3u);
    EXPECT_EQ(releases.releases[0].version, "1.3.0");

    const auto news = service.client().Get("/v1/news");
    ASSERT_TRUE(news);
    const auto items = nlohmann::json::parse(news->body)["items"];
    ASSERT_EQ(items.size(), 4u);  // the game releases and the snapshot, newest first
    EXPECT_EQ(items[0]["version"], "1.3.0");
    EXPECT_EQ(items[0]["notes"], "More blocks");
    EXPECT_EQ(items[0]["released_at"], "2025-04-01T00:00:00Z");
    // The snapshot of 2025-03-01 falls between 1.3.0 (2025-04-01) and 1.1.0 (2025-02-01). The
    // launcher release of 2025-03-02 would stand here if launcher releases counted as news.
    EXPECT_EQ(items[1]["channel"], "snapshot");

    // A news.json in the releases folder takes the place of the generated list, and its text is
    // served unchanged.
    writeFile(dir / "releases" / "news.json", R"({"news":[{"title":"Hand written"}]})");
    EXPECT_EQ(service.client().Get("/v1/news")->body, R"({"news":[{"title":"Hand written"}]})");
}

}  // namespace
}  // namespace launcher::testing
