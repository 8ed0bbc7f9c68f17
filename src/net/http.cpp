// The redirect-following operations shared by every Http implementation.
#include "net/http.h"

#include <fstream>
#include <optional>
#include <system_error>

#include "net/url.h"

namespace launcher {
namespace {

// Where a redirect reply points, if the policy lets the exchange follow it: a parsable address
// that stays on https, or plain http between two loopback hosts.
enum class RedirectCheck { follow, unparsable, insecure };

RedirectCheck checkRedirect(const ParsedUrl& current, const std::string& next) {
    std::optional<ParsedUrl> parsed = parseUrl(next);
    if (!parsed) return RedirectCheck::unparsable;
    if (parsed->scheme != "https" && !(isLoopbackHost(current) && isLoopbackHost(*parsed))) {
        return RedirectCheck::insecure;
    }
    return RedirectCheck::follow;
}

void removeFile(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// The first bytes of a file, for the server's error text of a refused download.
std::string readHead(const std::filesystem::path& path, std::size_t limit) {
    std::ifstream in(path, std::ios::binary);
    std::string out(limit, '\0');
    in.read(out.data(), static_cast<std::streamsize>(limit));
    out.resize(in.gcount() > 0 ? static_cast<std::size_t>(in.gcount()) : 0);
    return out;
}

}  // namespace

HttpResponse httpFailure(std::string error) {
    HttpResponse response;
    response.error = std::move(error);
    return response;
}

bool isRedirectStatus(std::int32_t status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

HttpResponse Http::fetch(HttpRequest request) {
    int redirects = 0;
    for (;;) {
        if (cancelled_.load()) return httpFailure(kHttpCancelled);
        if (!isAllowedUrl(request.url)) return httpFailure(kHttpInsecure);
        HttpResponse response = send(request, SinkFn(), kHttpMemoryLimit, ProgressFn());
        if (!isRedirectStatus(response.status)) return response;

        // isAllowedUrl held above, so the current address parses.
        ParsedUrl current = *parseUrl(request.url);
        std::string next = resolveRedirect(current, response.location);
        if (++redirects > kHttpMaxRedirects) return httpFailure(kHttpTooManyRedirects);
        switch (checkRedirect(current, next)) {
            case RedirectCheck::unparsable:
                return httpFailure(kHttpTooManyRedirects);
            case RedirectCheck::insecure:
                return httpFailure(kHttpRedirectAway);
            case RedirectCheck::follow:
                break;
        }
        if (response.status == 303) {
            request.method = "GET";
            request.body.clear();
        }
        request.url = std::move(next);
    }
}

HttpResponse Http::download(HttpRequest request, const std::filesystem::path& path,
                            std::uint64_t maxBytes, const ProgressFn& progress,
                            const SinkFn& tap) {
    const std::u8string pathU8 = path.u8string();
    const std::string pathText(pathU8.begin(), pathU8.end());
    int redirects = 0;
    for (;;) {
        if (cancelled_.load()) {
            if (redirects > 0) removeFile(path);  // a redirect body was written before
            return httpFailure(kHttpCancelled);
        }
        if (!isAllowedUrl(request.url)) return httpFailure(kHttpInsecure);

        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (!file.is_open()) return httpFailure("Could not write " + pathText);
        bool writeFailed = false;
        if (tap) tap(nullptr, 0);
        SinkFn sink = [&file, &writeFailed, &tap](const char* data, std::uint64_t count) {
            file.write(data, static_cast<std::streamsize>(count));
            if (!file) writeFailed = true;
            if (!writeFailed && tap && !tap(data, count)) return false;
            return !writeFailed;
        };
        HttpResponse response = send(request, sink, maxBytes, progress);
        file.close();
        if (file.fail()) writeFailed = true;

        if (writeFailed) {
            removeFile(path);
            return httpFailure("Could not write " + pathText + " (disk full?)");
        }
        if (!isRedirectStatus(response.status)) {
            if (response.status >= 200 && response.status <= 299) return response;
            if (response.status != 0) response.body = readHead(path, kHttpErrorBodyLimit);
            removeFile(path);
            return response;
        }

        ParsedUrl current = *parseUrl(request.url);
        std::string next = resolveRedirect(current, response.location);
        if (++redirects > kHttpMaxRedirects ||
            checkRedirect(current, next) != RedirectCheck::follow) {
            removeFile(path);
            return httpFailure(kHttpRedirectAway);
        }
        request.url = std::move(next);
    }
}

}  // namespace launcher
