// The news list: items from the account service's feed, or, when it gives none, the release
// notes the launcher already knows (the manifests and the installed versions).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "release/manifests.h"

namespace launcher {

class AccountClient;
class ProfileStore;
struct Manifest;

struct NewsItem {
    std::string version;
    std::string title;
    std::string date;  // at most 10 bytes, normally YYYY-MM-DD
    std::string notes;
    bool snapshot = false;
};

inline constexpr std::size_t kMaxServerNews = 30;
inline constexpr std::size_t kMaxShownNews = 12;

// Reads a feed body: an array of items, or an object whose first array among "items", "news",
// "entries" holds them. At most 30 items. False when the body is not such a document.
bool parseNewsFeed(std::string_view body, std::vector<NewsItem>& items);

// GET "/v1/news" without a login, then parseNewsFeed. Blocks; runs on a worker. False on any
// failure.
bool fetchNewsFeed(const AccountClient& client, std::vector<NewsItem>& items);

// The list the news page shows: the service's items when there are any; otherwise the releases
// of both manifests (null counts as empty) and the installed versions not among them, newest
// first, snapshots only when a profile follows "latest-snapshot", at most 12.
std::vector<NewsItem> buildNewsList(const std::vector<NewsItem>& serverNews,
                                    const Manifest* releaseManifest,
                                    const Manifest* snapshotManifest,
                                    const std::vector<InstalledVersion>& installed,
                                    const ProfileStore& profiles);

}  // namespace launcher
