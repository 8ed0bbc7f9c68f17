// Update queries (manifests), the news feed, the build files and the download page.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "releases.h"
#include "service.h"

namespace launcher::service {

namespace {

constexpr std::size_t kMaxNewsItems = 30;
// A published manifest of a few signed entries is a few kilobytes.
constexpr std::size_t kMaxPublishedBytes = 1u << 20;

bool validPlatform(const std::string& platform) {
    return platform.size() <= 32 && isSafeName(platform);
}

std::string downloadAddress(const Service& service, const CatalogueRelease& item,
                            const CatalogueBuild& build) {
    return service.baseUrl + "/files/" + item.folder + "/" + build.platform + "/" + build.name;
}

// The signed elements of the published folder's manifest.json whose entry is of this kind and
// channel and has a build for this platform, handed out byte for byte as the release tool signed
// them (their download addresses are the ones the publisher chose). Read on every request.
void addPublishedEntries(const Service& service, const std::string& kind,
                         const std::string& channel, const std::string& platform,
                         nlohmann::json& entries) {
    if (service.options.publishedDir.empty()) return;
    std::string text;
    if (!readWholeFile(service.options.publishedDir / "manifest.json", kMaxPublishedBytes, text))
        return;
    const nlohmann::json manifest = nlohmann::json::parse(text, nullptr, false);
    if (!manifest.is_object() || !manifest.contains("entries") || !manifest["entries"].is_array()) {
        return;
    }
    for (const nlohmann::json& element : manifest["entries"]) {
        if (!element.is_object() || !element.contains("entry") || !element["entry"].is_string())
            continue;
        const nlohmann::json entry =
            nlohmann::json::parse(element["entry"].get<std::string>(), nullptr, false);
        if (!entry.is_object() || entry.value("kind", "") != kind ||
            entry.value("channel", "") != channel || !entry.contains("files") ||
            !entry["files"].is_object() || !entry["files"].contains(platform)) {
            continue;
        }
        entries.push_back(element);
    }
}

// The manifest of one kind and channel for one platform: every signed entry that has a build
// for it, newest first. `current` is not used to filter: profiles may pin older versions.
void replyManifest(Service& service, httplib::Response& res, const std::string& kind,
                   const std::string& channel, const std::string& platform) {
    nlohmann::json entries = nlohmann::json::array();
    for (const CatalogueRelease& item : service.releases->list()) {
        const Release& release = item.release;
        if (release.kind != kind || release.channel != channel) continue;
        for (const CatalogueBuild& build : item.builds) {
            if (build.platform != platform) continue;
            entries.push_back(
                release_signing::manifestElement(release.entry, release.signature, release.keyId,
                                                 downloadAddress(service, item, build)));
        }
    }
    addPublishedEntries(service, kind, channel, platform, entries);
    replyJson(res, 200,
              {{"kind", kind}, {"channel", channel}, {"platform", platform}, {"entries", entries}});
}

void clientUpdate(Service& service, const httplib::Request& req, httplib::Response& res) {
    const std::string platform = req.get_param_value("platform");
    const std::string channel = req.get_param_value("channel");
    if (!validPlatform(platform)) {
        replyError(res, 400, "invalid_request", "The platform is missing or not understood.");
        return;
    }
    if (channel != "release" && channel != "snapshot") {
        replyError(res, 400, "invalid_request", "The channel is \"release\" or \"snapshot\".");
        return;
    }
    replyManifest(service, res, "game", channel, platform);
}

void launcherUpdate(Service& service, const httplib::Request& req, httplib::Response& res) {
    const std::string platform = req.get_param_value("platform");
    if (!validPlatform(platform)) {
        replyError(res, 400, "invalid_request", "The platform is missing or not understood.");
        return;
    }
    replyManifest(service, res, "launcher", "release", platform);
}

void news(Service& service, httplib::Response& res) {
    std::string text;
    if (service.releases->newsFile(text)) {
        res.set_header("Cache-Control", "no-store");
        res.set_content(text, "application/json");
        return;
    }
    nlohmann::json items = nlohmann::json::array();
    for (const CatalogueRelease& item : service.releases->list()) {
        const Release& release = item.release;
        if (release.kind != "game") continue;
        items.push_back({{"version", release.version},
                         {"title", release.title},
                         {"notes", release.notes},
                         {"channel", release.channel},
                         {"released_at", release.releasedAt}});
        if (items.size() == kMaxNewsItems) break;
    }
    replyJson(res, 200, {{"items", items}});
}

// Sends the file at `path` (a build file), honouring a cut-short or a rate rule of the request,
// and counts the bytes sent.
void sendFile(Service& service, const std::filesystem::path& path, httplib::Response& res,
              RequestContext& context) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
    if (ec || !*file) {
        replyError(res, 500, "unavailable", "The file can't be read just now.");
        return;
    }
    // A cut-short rule sends only the first bytes, then drops the connection.
    const long long limit = context.cutAfter;
    context.cutAfter = -1;
    // A rate rule sends a twentieth of a second's bytes at a time, then waits that long.
    const long long rate = context.rateBps;
    res.set_header("Cache-Control", "no-store");
    // A strong validator, so that a cut download is continued with If-Range and Range (the
    // server library answers the range from the provider below).
    const auto changed = std::filesystem::last_write_time(path, ec).time_since_epoch().count();
    res.set_header("ETag", "\"" + std::to_string(size) + "-" + std::to_string(changed) + "\"");
    res.set_content_provider(
        static_cast<std::size_t>(size), "application/octet-stream",
        [file, limit, rate, sent = service.fileBytesSent](std::size_t offset, std::size_t length,
                                                          httplib::DataSink& sink) {
            if (limit >= 0 && static_cast<long long>(offset) >= limit) return false;
            std::size_t want = std::min<std::size_t>(length, 64 * 1024);
            if (limit >= 0)
                want = std::min<std::size_t>(want, static_cast<std::size_t>(limit) - offset);
            if (rate > 0) want = std::min<std::size_t>(want, std::max<long long>(1, rate / 20));
            char buffer[64 * 1024];
            file->clear();
            file->seekg(static_cast<std::streamoff>(offset));
            file->read(buffer, static_cast<std::streamsize>(want));
            const auto got = file->gcount();
            if (got <= 0 || !sink.write(buffer, static_cast<std::size_t>(got))) return false;
            *sent += got;
            if (rate > 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(got * 1'000'000 / rate));
            }
            return true;
        });
}

void buildFile(Service& service, const httplib::Request& req, httplib::Response& res,
               RequestContext& context) {
    std::filesystem::path path;
    if (!service.releases->buildFile(req.matches[1], req.matches[2], req.matches[3], path)) {
        replyError(res, 404, "not_found", "There is no such file.");
        return;
    }
    sendFile(service, path, res, context);
}

// A file of the published folder, by its plain name (no folders, nothing hidden).
void publishedFile(Service& service, const httplib::Request& req, httplib::Response& res,
                   RequestContext& context) {
    const std::string name = req.matches[1];
    const std::filesystem::path path = service.options.publishedDir / name;
    std::error_code ec;
    if (service.options.publishedDir.empty() || !isSafeName(name) ||
        !std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec))) {
        replyError(res, 404, "not_found", "There is no such file.");
        return;
    }
    sendFile(service, path, res, context);
}

void downloadPage(Service& service, httplib::Response& res) {
    std::string html =
        "<p>Get the Brickwald Launcher. It keeps itself up to date once it is installed.</p>\n";
    int shown = 0;
    for (const CatalogueRelease& item : service.releases->list()) {
        const Release& release = item.release;
        if (release.kind != "launcher" || release.channel != "release") continue;
        html += "<h2>Launcher " + htmlEscape(release.version) + "</h2>\n";
        if (!release.title.empty()) html += "<p>" + htmlEscape(release.title) + "</p>\n";
        html += "<ul>\n";
        for (const CatalogueBuild& build : item.builds) {
            const std::string address = downloadAddress(service, item, build);
            html += "<li>" + htmlEscape(build.platform) + ": <a href=\"" + htmlEscape(address) +
                    "\">" + htmlEscape(build.name) + "</a></li>\n";
        }
        html += "</ul>\n";
        if (++shown == 3) break;
    }
    if (shown == 0) html += "<p class=\"muted\">No launcher builds are published yet.</p>\n";
    replyPage(res, 200, "Download", html);
}

}  // namespace

void addReleaseRoutes(httplib::Server& server, Service& service) {
    Service* s = &service;
    addRoute(server, service, "GET", "/v1/client/update",
             [s](const auto& req, auto& res, auto&) { clientUpdate(*s, req, res); });
    addRoute(server, service, "GET", "/v1/launcher/update",
             [s](const auto& req, auto& res, auto&) { launcherUpdate(*s, req, res); });
    addRoute(server, service, "GET", "/v1/news",
             [s](const auto&, auto& res, auto&) { news(*s, res); });
    addRoute(server, service, "GET", R"(/files/([^/]+)/([^/]+)/([^/]+))",
             [s](const auto& req, auto& res, auto& context) { buildFile(*s, req, res, context); });
    addRoute(
        server, service, "GET", R"(/published/([^/]+))",
        [s](const auto& req, auto& res, auto& context) { publishedFile(*s, req, res, context); });
    addRoute(server, service, "GET", "/download",
             [s](const auto&, auto& res, auto&) { downloadPage(*s, res); });
}

}  // namespace launcher::service
