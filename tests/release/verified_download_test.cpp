// downloadVerified against a real HTTP server on 127.0.0.1: every way a build file can fail to
// match its signed entry, cancelling in each phase, and the smallest file.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "crypto/crypto.h"
#include "net/http.h"
#include "release/verified_download.h"
#include "support/local_server.h"
#include "support/temp_dir.h"

namespace launcher::testing {
namespace {

// Each byte depends on its position, so lost, shifted or swapped data shows up in a comparison.
// The cast keeps the low 8 bits: byte 0 is 0, byte 1 is 131, and byte 512 is 0 ^ 1 = 1, so
// neighbouring 512-byte blocks differ although i * 131 alone repeats every 256 bytes.
std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131) ^ (i >> 9));
    return bytes;
}

// The real client, with a hook that runs after each exchange (to act between the transfer and
// the hashing).
class HookedHttp : public Http {
public:
    HookedHttp() : Http("brickwald-launcher-test"), real_(makeHttp("brickwald-launcher-test")) {}
    HttpResponse send(const HttpRequest& request, const SinkFn& sink, std::uint64_t maxBytes,
                      const ProgressFn& progress) override {
        // The exchange is over before the hook runs, and the caller gets the response only after
        // it. The hook also runs when the exchange failed.
        HttpResponse response = real_->send(request, sink, maxBytes, progress);
        // Calling an empty std::function throws, so an unset hook is skipped.
        if (afterSend) afterSend();
        return response;
    }
    bool available(std::string& reason) override { return real_->available(reason); }
    void cancel() override { real_->cancel(); }

    std::function<void()> afterSend;

private:
    std::unique_ptr<Http> real_;
};

// Pairs a route, which decides how the bytes arrive, with a signed body, which decides what they
// should be. A test makes the two agree or disagree and checks the result, the error text, the
// phase reached and the file left on disk.
class VerifiedDownload : public ::testing::Test {
protected:
    // The handlers capture the fixture and read body when a request comes in, so a test may change
    // body after this has run. A failed start here keeps the test body from running.
    void SetUp() override {
        httplib::Server& s = server.server();
        s.Get("/build", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "application/octet-stream");
        });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such build", "text/plain");
        });
        // The body without a length, one chunk at a time.
        s.Get("/chunked", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(
                "application/octet-stream", [this](std::size_t offset, httplib::DataSink& sink) {
                    // The default body goes out as 48 chunks of 65536 bytes. As no length is
                    // announced, a body that is too short still looks like a complete response.
                    if (offset >= body.size()) {
                        sink.done();
                        return true;
                    }
                    const std::size_t n = std::min<std::size_t>(65536, body.size() - offset);
                    return sink.write(body.data() + offset, n);
                });
        });
        // A length of the whole body, then the connection drops halfway.
        s.Get("/cut", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(
                body.size(), "application/octet-stream",
                [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    // For the default body, 3145728 bytes are announced and 1572864 sent by the
                    // first call. The second call starts at that offset and returns false, which
                    // ends the response early.
                    if (offset >= body.size() / 2) return false;
                    return sink.write(body.data(), body.size() / 2);
                });
        });
        // A redirect whose own body is not part of the build.
        s.Get("/moved", [](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_header("Location", "/build");
            res.set_content(std::string(5000, 'x'), "text/html");
        });
        // Sends slowly until the test lets go.
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(
                body.size(), "application/octet-stream",
                [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    // Returning false abandons the response. Without it the 768 pieces of 4096
                    // bytes, 5 ms apart, would take at least 3.8 s, which is also what leaves a
                    // test time to cancel midway.
                    if (stopSlow) return false;
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    return sink.write(body.data() + offset,
                                      std::min<std::size_t>(4096, body.size() - offset));
                });
        });
        ASSERT_TRUE(server.start());
    }
    void TearDown() override {
        // Set before the stop, so that a handler still sending slowly gives up at its next piece.
        // The server must be stopped while body and stopSlow still exist, because its handlers
        // read them.
        stopSlow = true;
        server.stop();
    }

    // A release whose signed file is `signedBody` and whose download is `path` on the server.
    Release release(const std::string& path, const std::string& signedBody) {
        // Size and hash come from signedBody alone, never from what the route sends.
        Release r;
        r.version = "1.0.0";
        r.download = server.url(path);
        r.file.name = "brickwald-1.0.0-linux-x64.zip";
        r.file.size = signedBody.size();
        r.file.sha512 = sha512(signedBody);
        return r;
    }

    bool run(Http& client, const Release& r) {
        // Cleared so that a test calling this in a loop sees only the texts of its latest run. The
        // progress is not reset here.
        error.clear();
        statuses.clear();
        return downloadVerified(client, r, target, progress, error,
                                [this](const std::string& text) { statuses.push_back(text); });
    }

    LocalServer server;
    std::string body = pattern(3 << 20);
    // Atomic because the server's handler and the cancelling thread read it while the test's
    // thread sets it.
    std::atomic<bool> stopSlow{false};
    TempDir dir;
    // Built from dir, so it has to be declared after it.
    std::filesystem::path target = dir / ".download-0123456789ab-build.zip";
    InstallProgress progress;
    std::unique_ptr<Http> http = makeHttp("brickwald-launcher-test");
    std::string error;
    std::vector<std::string> statuses;
};

TEST_F(VerifiedDownload, AcceptsTheSignedFile) {
    ASSERT_TRUE(run(*http, release("/build", body))) << error;
    EXPECT_EQ(readFile(target), body);
    EXPECT_EQ(progress.done.load(), static_cast<std::int64_t>(body.size()));
    EXPECT_EQ(progress.total.load(), static_cast<std::int64_t>(body.size()));
    EXPECT_EQ(progress.phase.load(), InstallPhase::verifying);
    EXPECT_EQ(statuses, (std::vector<std::string>{
                            "Downloading brickwald-1.0.0-linux-x64.zip (3.1 MB)",
                            "Verified brickwald-1.0.0-linux-x64.zip (SHA-512 matches the signed "
                            "release entry)"}));
}

TEST_F(VerifiedDownload, OneByteFile) {
    body = "B";
    ASSERT_TRUE(run(*http, release("/build", body))) << error;
    EXPECT_EQ(readFile(target), "B");
    EXPECT_EQ(statuses.front(), "Downloading brickwald-1.0.0-linux-x64.zip (1 B)");
}

TEST_F(VerifiedDownload, RefusalsLeaveNoFile) {
    const std::string size = std::to_string(body.size());
    std::string flipped = body;
    // The size stays right, so only the hash can tell this body from the one sent.
    flipped[flipped.size() / 3] ^= 0x01;
    std::string longer = body + "x";
    struct Case {
        const char* name;
        std::string path;
        std::string signedBody;
        std::string expected;
        // The phase in which the run must stop, which shows which check refused the file.
        InstallPhase phase;
    };
    // Signing 3145727 bytes while 3145728 arrive is refused during the transfer. Signing 3145729
    // over the chunked route is noticed only afterwards, when the received bytes are counted.
    const std::vector<Case> cases = {
        {"404", "/missing", body, "The download failed (HTTP 404)", InstallPhase::downloading},
        {"cut off", "/cut", body, kHttpCutShort, InstallPhase::downloading},
        {"longer than signed", "/build", body.substr(0, body.size() - 1), kHttpTooLarge,
         InstallPhase::downloading},
        {"one byte short, no length", "/chunked", longer,
         "The download has the wrong size (" + size + " bytes, expected " +
             std::to_string(longer.size()) + ")",
         InstallPhase::verifying},
        {"one flipped byte", "/build", flipped, kDownloadDamaged, InstallPhase::verifying},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An older file is already there, so the check below also proves removal, even for a 404
        // that delivers no build bytes.
        writeFile(target, "old bytes");
        EXPECT_FALSE(run(*http, release(c.path, c.signedBody)));
        EXPECT_EQ(error, c.expected);
        EXPECT_EQ(progress.phase.load(), c.phase);
        EXPECT_FALSE(std::filesystem::exists(target));
        EXPECT_EQ(statuses.size(), 1u);  // no "Verified"
    }
}

TEST_F(VerifiedDownload, UnreachableServerGivesTheNetworkText) {
    Release r = release("/build", body);
    server.stop();
    EXPECT_FALSE(run(*http, r));
    EXPECT_EQ(error, kHttpCannotConnect);
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(VerifiedDownload, CancelDuringTransfer) {
    std::thread canceller([this] {
        // Waits for the first bytes, so that the cancel falls inside the transfer. The stopSlow
        // test ends the loop if the run returns without any progress, as the join below would
        // otherwise hang.
        while (progress.done.load() == 0 && !stopSlow)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        progress.cancel = true;
    });
    EXPECT_FALSE(run(*http, release("/slow", body)));
    stopSlow = true;
    canceller.join();
    EXPECT_EQ(error, "Cancelled");
    EXPECT_LT(progress.done.load(), static_cast<std::int64_t>(body.size()));
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(VerifiedDownload, CancelDuringHashing) {
    // The whole file arrives, then the flag is set before the hashing's first block ends.
    HookedHttp hooked;
    // Setting the flag inside send needs no second thread and no timing: the transfer has ended
    // and hashing has not begun.
    hooked.afterSend = [this] { progress.cancel = true; };
    EXPECT_FALSE(run(hooked, release("/build", body)));
    EXPECT_EQ(error, "Cancelled");
    EXPECT_EQ(progress.phase.load(), InstallPhase::verifying);
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(VerifiedDownload, RedirectBodyIsNotPartOfTheFile) {
    // The bytes are checked as they arrive: the redirect's own body must not count.
    ASSERT_TRUE(run(*http, release("/moved", body))) << error;
    // With the redirect's 5000 bytes counted, the total would be 3150728 instead of the signed
    // 3145728.
    EXPECT_EQ(readFile(target), body);
}

}  // namespace
}  // namespace launcher::testing
