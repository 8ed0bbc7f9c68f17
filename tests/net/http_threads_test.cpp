// Several threads using one Http object at once, as the launcher's workers do.
#include <gtest/gtest.h>

#include <thread>

#include "net/http.h"
#include "support/local_server.h"
#include "support/temp_dir.h"

namespace launcher {
namespace {

// Fetches and downloads from six threads at once through one Http object, then cancels it while
// six more are fetching. Requests go to /hop/n, which redirects with 307 to /body/n, where the
// server rebuilds the body from n, so a thread can check its answer without sharing data. Size and
// letter both depend on n: 0 gives 1000 bytes of 'a', 47 gives 373193 of 'v'. The cancel comes
// last because it ends the object's use.
std::string bodyFor(int n) {
    return std::string(1000 + n * 7919, static_cast<char>('a' + n % 26));
}

TEST(HttpThreads, ConcurrentFetchesAndDownloadsOnOneObject) {
    testing::LocalServer server;
    // More server workers than client threads, so six connections can be served at the same time
    // and the requests really overlap.
    server.server().new_task_queue = [] { return new httplib::ThreadPool(8); };
    server.server().Get(R"(/body/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(bodyFor(std::stoi(req.matches[1])), "application/octet-stream");
    });
    server.server().Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        res.set_redirect("/body/" + req.matches[1].str(), 307);
    });
    ASSERT_TRUE(server.start());
    std::unique_ptr<Http> http = makeHttp("Brickwald-Launcher/test");
    testing::TempDir dir;

    constexpr int kThreads = 6;
    constexpr int kRounds = 8;
    // One string per thread: a worker writes to its own slot, so no lock is needed, and the slots
    // are read after the joins.
    std::vector<std::string> failures(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                // Unique across threads and rounds (thread 5, round 7 gives 47), so an answer
                // delivered to the wrong thread has the wrong length.
                const int n = t * kRounds + round;
                const std::string url = server.url("/hop/" + std::to_string(n));
                if (round % 2 == 0) {
                    HttpResponse r = http->fetch(HttpRequest{.url = url});
                    if (r.status != 200 || r.body != bodyFor(n)) failures[t] += "fetch ";
                } else {
                    std::filesystem::path path = dir / ("f" + std::to_string(n));
                    std::uint64_t seen = 0;
                    HttpResponse r = http->download(HttpRequest{.url = url}, path, 1 << 20,
                                                    [&](std::uint64_t received, std::uint64_t) {
                                                        seen = received;
                                                        return true;
                                                    });
                    if (r.status != 200 || testing::readFile(path) != bodyFor(n) ||
                        seen != bodyFor(n).size()) {
                        failures[t] += "download ";
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(failures[t], "") << "thread " << t;

    // cancel() from another thread while the workers are busy ends them all with "Cancelled".
    std::vector<std::thread> late;
    std::atomic<int> cancelled{0};
    for (int t = 0; t < kThreads; ++t) {
        late.emplace_back([&, t] {
            // cancel() may run before a thread's first fetch, yet the final count needs all six
            // threads. The cancellation therefore has to reach fetches that start after it too.
            for (int round = 0; round < 50; ++round) {
                HttpResponse r =
                    http->fetch(HttpRequest{.url = server.url("/hop/" + std::to_string(t))});
                if (r.error == kHttpCancelled) {
                    ++cancelled;
                    return;
                }
            }
        });
    }
    http->cancel();
    for (std::thread& thread : late)
        thread.join();
    EXPECT_EQ(cancelled.load(), kThreads);
}

}  // namespace
}  // namespace launcher
