/*
 * Turns the service's JSON feed into news items and builds the fallback list from manifests and
 * installed versions. fetchNewsFeed downloads the body and leaves its reading to parseNewsFeed,
 * which tolerates missing or mistyped fields. buildNewsList takes such items as its first choice
 * and merges, sorts and filters local data only when there are none. The functions share no state,
 * so the caller carries the items from one to the next.
 */
#include "news/news.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "account/account_client.h"
#include "base/version.h"
#include "profiles/profile_store.h"
#include "release/release_entry.h"

namespace launcher {

namespace {

using Json = nlohmann::json;

constexpr std::size_t kDateBytes = 10;
constexpr std::size_t kMaxReleasedAtBytes = 40;

std::string stringField(const Json& item, const char* key) {
    auto it = item.find(key);
    if (it == item.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

bool hasStringField(const Json& item, const char* key) {
    auto it = item.find(key);
    return it != item.end() && it->is_string();
}

const Json* itemArray(const Json& document) {
    if (document.is_array()) return &document;
    if (!document.is_object()) return nullptr;
    for (const char* key : {"items", "news", "entries"}) {
        auto it = document.find(key);
        if (it != document.end() && it->is_array()) return &*it;
    }
    return nullptr;
}

// Dates compare as text, which is chronological for YYYY-MM-DD and puts empty dates last. Equal
// items give false both ways, as std::stable_sort requires.
bool isNewerItem(const NewsItem& a, const NewsItem& b) {
    if (a.date != b.date) return a.date > b.date;
    return compareVersions(a.version, b.version) > 0;
}

}  // namespace

bool parseNewsFeed(std::string_view body, std::vector<NewsItem>& items) {
    // Cleared before parsing, so a false return leaves no items from an earlier feed.
    items.clear();
    // The false argument turns exceptions off; malformed JSON comes back as a discarded value.
    const Json document = Json::parse(body, nullptr, false);
    if (document.is_discarded()) return false;
    const Json* array = itemArray(document);
    if (array == nullptr) return false;
    for (const Json& element : *array) {
        // Counts kept items, so skipped elements use up none of the 30 places.
        if (items.size() >= kMaxServerNews) break;
        if (!element.is_object()) continue;
        NewsItem item;
        item.version = stringField(element, "version");
        item.title = stringField(element, "title");
        item.notes = stringField(element, "notes");
        const std::string channel = stringField(element, "channel");
        std::string date = stringField(element, "released_at");
        // An over-long "released_at" with no "date" string to replace it is still used, cut below:
        // "2024-05-01T10:00:00Z" becomes "2024-05-01".
        if ((date.empty() || date.size() > kMaxReleasedAtBytes) &&
            hasStringField(element, "date")) {
            date = stringField(element, "date");
        }
        item.date = date.substr(0, std::min(date.size(), kDateBytes));
        // A version such as "1.2.0-rc1" or "1.2.0+5" counts as a snapshot whatever its channel
        // says.
        item.snapshot =
            channel == "snapshot" || item.version.find_first_of("-+") != std::string::npos;
        if (!item.version.empty() || !item.title.empty()) items.push_back(std::move(item));
    }
    return true;
}

bool fetchNewsFeed(const AccountClient& client, std::vector<NewsItem>& items) {
    const HttpResponse response = client.getJson("/v1/news", "");
    if (readApiError(response, false).kind != ApiErrorKind::Ok) return false;
    return parseNewsFeed(response.body, items);
}

std::vector<NewsItem> buildNewsList(const std::vector<NewsItem>& serverNews,
                                    const Manifest* releaseManifest,
                                    const Manifest* snapshotManifest,
                                    const std::vector<InstalledVersion>& installed,
                                    const ProfileStore& profiles) {
    std::vector<NewsItem> news = serverNews;
    // Service items keep the feed's order; the sorting, snapshot filter and shorter limit below
    // apply to local data only.
    if (!news.empty()) return news;

    for (const Manifest* manifest : {releaseManifest, snapshotManifest}) {
        if (manifest == nullptr) continue;
        for (const Release& release : manifest->releases) {
            news.push_back(
                {release.version, release.title,
                 release.releasedAt.substr(0, std::min(release.releasedAt.size(), kDateBytes)),
                 release.notes, release.channel == "snapshot"});
        }
    }
    for (const InstalledVersion& version : installed) {
        // Searches the growing list, so an installed version given twice is also added once.
        const bool listed = std::any_of(news.begin(), news.end(), [&](const NewsItem& item) {
            return item.version == version.version;
        });
        if (listed) continue;
        news.push_back(
            {version.version, version.title,
             version.released_at.substr(0, std::min(version.released_at.size(), kDateBytes)),
             version.notes, version.channel == "snapshot"});
    }
    std::stable_sort(news.begin(), news.end(), isNewerItem);

    const bool followsSnapshots =
        std::any_of(profiles.profiles.begin(), profiles.profiles.end(),
                    [](const Profile& profile) { return profile.version == kLatestSnapshot; });
    if (!followsSnapshots) {
        // Filtering comes before the cut to 12, or hidden snapshots would take places from
        // releases.
        std::erase_if(news, [](const NewsItem& item) { return item.snapshot; });
    }
    if (news.size() > kMaxShownNews) news.resize(kMaxShownNews);
    return news;
}

}  // namespace launcher
