// The news job and the list the news page shows.
#include "app/launcher_app.h"

namespace launcher {

// The feed is read on the general worker into a shared list, and the returned completion hands
// that list to newsFetched.
void LauncherApp::fetchNews() {
    if (options.offline) return;
    workers.general.post([this, client = accountClient.get()]() -> Completion {
        auto items = std::make_shared<std::vector<NewsItem>>();
        // A failed or empty feed returns an empty completion, so the server news already held
        // stays.
        if (!fetchNewsFeed(*client, *items) || items->empty()) return {};
        return [this, items] { newsFetched(std::move(*items)); };
    });
}

void LauncherApp::newsFetched(std::vector<NewsItem> items) {
    news.serverNews = std::move(items);
    rebuildNews();
}

void LauncherApp::rebuildNews() {
    const PlayView& view = play.view();
    news.items = buildNewsList(news.serverNews, view.releaseManifest.get(),
                               view.snapshotManifest.get(), view.installed, profiles);
}

}  // namespace launcher
