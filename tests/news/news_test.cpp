// The service's news feed and the fallback list built from releases and installed versions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "news/news.h"
#include "profiles/profile_store.h"

namespace launcher {
namespace {

TEST(NewsFeed, Shapes) {
    std::vector<NewsItem> items;
    EXPECT_TRUE(parseNewsFeed(R"({"items": 5, "news": [{"version": "1.0.0"}]})", items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].version, "1.0.0");
    EXPECT_TRUE(
        parseNewsFeed(R"([{"title": "Hello"}, 7, {"notes": "no version or title"}])", items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title, "Hello");
    EXPECT_TRUE(parseNewsFeed(R"({"entries": []})", items));
    EXPECT_TRUE(items.empty());
    EXPECT_FALSE(parseNewsFeed(R"({"items": {}})", items));
    EXPECT_FALSE(parseNewsFeed("not json", items));
    EXPECT_FALSE(parseNewsFeed("42", items));
}

TEST(NewsFeed, Fields) {
    std::vector<NewsItem> items;
    ASSERT_TRUE(parseNewsFeed(R"([
        {"version": "1.0.0", "released_at": "2025-03-14T10:00:00Z", "channel": "release"},
        {"version": "2.0.0-rc1", "released_at": 5, "date": "2025-04-01"},
        {"version": "1.1.0", "channel": "snapshot", "released_at": "", "date": "2025-05-02"},
        {"version": 3, "title": "Only a title", "date": 7}
    ])",
                              items));
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].date, "2025-03-14");
    EXPECT_FALSE(items[0].snapshot);
    EXPECT_EQ(items[1].date, "2025-04-01");
    EXPECT_TRUE(items[1].snapshot);
    EXPECT_EQ(items[2].date, "2025-05-02");
    EXPECT_TRUE(items[2].snapshot);
    EXPECT_EQ(items[3].version, "");
    EXPECT_EQ(items[3].date, "");
}

TEST(NewsFeed, KeepsTheFirstThirty) {
    std::string body = "[";
    for (int i = 0; i < 50; ++i) {
        body += (i ? "," : "") + std::string(R"({"title": "item )") + std::to_string(i) + "\"}";
    }
    body += "]";
    std::vector<NewsItem> items;
    ASSERT_TRUE(parseNewsFeed(body, items));
    ASSERT_EQ(items.size(), 30u);
    EXPECT_EQ(items[0].title, "item 0");
    EXPECT_EQ(items[29].title, "item 29");
}

InstalledVersion installed(const std::string& version, const std::string& channel,
                           const std::string& date) {
    InstalledVersion v;
    v.version = version;
    v.channel = channel;
    v.released_at = date;
    return v;
}

TEST(NewsList, FallbackFromReleasesAndInstalledVersions) {
    ProfileStore profiles;
    profiles.profiles = {Profile{}};
    Release r;
    r.version = "1.2.0";
    r.channel = "release";
    r.releasedAt = "2025-05-20T12:00:00Z";
    r.title = "Rivers";
    Manifest releases{{r}, {}, true};
    const std::vector<InstalledVersion> list = {
        installed("1.3-rc.1", "snapshot", "2025-06-04T12:00:00Z"),
        installed("1.2.0", "release", "2025-05-20T12:00:00Z"),
        installed("1.0.0", "release", "2025-01-10T12:00:00Z"),
        installed("1.1.0", "release", "2025-03-02T12:00:00Z")};

    std::vector<NewsItem> news = buildNewsList({}, &releases, nullptr, list, profiles);
    ASSERT_EQ(news.size(), 3u);
    EXPECT_EQ(news[0].version, "1.2.0");
    EXPECT_EQ(news[0].title, "Rivers");
    EXPECT_EQ(news[0].date, "2025-05-20");
    EXPECT_EQ(news[1].version, "1.1.0");
    EXPECT_EQ(news[2].version, "1.0.0");

    // A profile on "latest-snapshot" brings the snapshots in.
    profiles.profiles[0].version = "latest-snapshot";
    news = buildNewsList({}, &releases, nullptr, list, profiles);
    ASSERT_EQ(news.size(), 4u);
    EXPECT_EQ(news[0].version, "1.3-rc.1");

    // The service's items win, in their order.
    const std::vector<NewsItem> server = {{"0.1.0", "Old", "", "", false},
                                          {"9.0.0", "New", "", "", true}};
    news = buildNewsList(server, &releases, nullptr, list, profiles);
    ASSERT_EQ(news.size(), 2u);
    EXPECT_EQ(news[0].title, "Old");
}

}  // namespace
}  // namespace launcher
