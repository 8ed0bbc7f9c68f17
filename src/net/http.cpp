// The redirect-following operations shared by every Http implementation.
#include "net/http.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <system_error>

#include "base/files.h"
#include "net/http_reply.h"
#include "net/url.h"
#include "platform/file_system.h"

namespace launcher {
namespace {

// The port counts too: the same host on another port is another origin.
bool sameOrigin(const ParsedUrl& a, const ParsedUrl& b) {
    return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

// The error code overload keeps a missing file or a failed removal from throwing, so the caller's
// own error is what gets reported.
void removeFile(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// The first bytes of a file, for the server's error text of a refused download; empty when it
// cannot be read (the refusal's status still says what happened).
std::string readHead(const std::filesystem::path& path, std::size_t limit) {
    std::string out;
    std::string unread;
    return readFileLimited(path, limit, out, unread) ? out : std::string();
}

}  // namespace

// Rewrites the request in place for the next exchange. On false, error is set and the request must
// not be sent again, as its method and body may already have changed.
bool followRedirect(HttpRequest& request, const HttpResponse& reply, int& redirects,
                    std::string& error) {
    // Every exchange checks its address first, so the current one parses.
    const std::optional<ParsedUrl> current = parseUrl(request.url);
    const std::string next = current ? resolveRedirect(*current, reply.location) : std::string();
    const std::optional<ParsedUrl> target = parseUrl(next);
    // The count includes this redirect, so exactly kHttpMaxRedirects are followed and the next one
    // is refused. An address that doesn't parse ends with the same error.
    if (++redirects > kHttpMaxRedirects || !current || !target) {
        error = kHttpTooManyRedirects;
        return false;
    }
    // Plain http is accepted only from one loopback host to another; a redirect from a remote host
    // to a loopback http address is refused.
    if (target->scheme != "https" && !(isLoopbackHost(*current) && isLoopbackHost(*target))) {
        error = kHttpRedirectAway;
        return false;
    }
    // Must run before the origin check: a POST answered with 303 has lost its body by then and may
    // go on to another origin. The other redirect statuses keep method and body.
    if (reply.status == 303) {
        request.method = "GET";
        request.body.clear();
    }
    if (!sameOrigin(*current, *target)) {
        if (!request.body.empty()) {
            error = kHttpRedirectWithData;
            return false;
        }
        // The login must not reach another origin. Once removed it stays removed, even if a later
        // redirect leads back to the first origin.
        std::erase_if(request.headers, [](const std::pair<std::string, std::string>& header) {
            return sameHeaderName(header.first, "Authorization");
        });
    }
    request.url = next;
    return true;
}

HttpResponse httpFailure(std::string error) {
    HttpResponse response;
    response.error = std::move(error);
    return response;
}

// Other 3xx replies, such as 304, count as final answers.
bool isRedirectStatus(std::int32_t status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

HttpResponse Http::fetch(HttpRequest request) {
    // One deadline for the whole fetch: each exchange gets what is left of it.
    using Clock = std::chrono::steady_clock;
    // The request's own timeout wins when it is above 0; if neither value is, the fetch has no
    // overall deadline.
    const std::int32_t deadlineMs =
        request.totalTimeoutMs > 0 ? request.totalTimeoutMs : limits_.fetchDeadlineMs;
    const Clock::time_point start = Clock::now();
    int redirects = 0;
    for (;;) {
        if (cancelled_.load()) return httpFailure(kHttpCancelled);
        if (!isAllowedUrl(request.url)) return httpFailure(kHttpInsecure);
        if (deadlineMs > 0) {
            const auto spent =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
            if (spent.count() >= deadlineMs) return httpFailure(kHttpTimedOut);
            // With a deadline of 30000 ms and 12000 ms spent, the next exchange gets 18000 ms. The
            // check above keeps the remainder at 1 or more, so it can't turn into 0, which means
            // that no timeout was given.
            request.totalTimeoutMs = deadlineMs - static_cast<std::int32_t>(spent.count());
        }
        HttpResponse response = send(request, SinkFn(), kHttpMemoryLimit, ProgressFn());
        if (!isRedirectStatus(response.status)) return response;

        std::string refused;
        if (!followRedirect(request, response, redirects, refused)) {
            return httpFailure(std::move(refused));
        }
    }
}

// Writes each reply's body to path, redirects included; reopening with "wb" empties the file for
// the next exchange. The file is kept only for a 2xx status.
HttpResponse Http::download(HttpRequest request, const std::filesystem::path& path,
                            std::uint64_t maxBytes, const ProgressFn& progress, const SinkFn& tap) {
    const std::u8string pathU8 = path.u8string();
    const std::string pathText(pathU8.begin(), pathU8.end());
    // The default rate limits apply only when neither field is set; a caller that sets one keeps
    // both as given.
    if (request.rateWindowMs == 0 && request.minWindowBytes == 0) {
        request.rateWindowMs = limits_.downloadWindowMs;
        request.minWindowBytes = limits_.downloadWindowBytes;
    }
    int redirects = 0;
    for (;;) {
        if (cancelled_.load()) {
            if (redirects > 0) removeFile(path);  // a redirect body was written before
            return httpFailure(kHttpCancelled);
        }
        if (!isAllowedUrl(request.url)) return httpFailure(kHttpInsecure);

        // Opened close-on-exec, like every file of the launcher's.
        std::FILE* file = platform::openFile(path, "wb");
        if (file == nullptr) return httpFailure("Could not write " + pathText);
        bool writeFailed = false;
        // The empty call comes before each exchange, so a tap that accumulates data can start over
        // and drop a redirect's body.
        if (tap) tap(nullptr, 0);
        // The tap sees a chunk only after it was written in full. Both a failed write and a
        // refusing tap return false, and writeFailed tells them apart afterwards.
        SinkFn sink = [file, &writeFailed, &tap](const char* data, std::uint64_t count) {
            if (std::fwrite(data, 1, count, file) != count) writeFailed = true;
            if (!writeFailed && tap && !tap(data, count)) return false;
            return !writeFailed;
        };
        HttpResponse response = send(request, sink, maxBytes, progress);
        // Closing flushes buffered data, so a full disk may show up only here. It also has to come
        // before the file is read back or removed below.
        if (std::fclose(file) != 0) writeFailed = true;

        if (writeFailed) {
            removeFile(path);
            return httpFailure("Could not write " + pathText + " (disk full?)");
        }
        if (!isRedirectStatus(response.status)) {
            if (response.status >= 200 && response.status <= 299) return response;
            // On a refusal the file holds the server's error text, so its head is read before the
            // file goes. Status 0 means there was no reply to read.
            if (response.status != 0) response.body = readHead(path, kHttpErrorBodyLimit);
            removeFile(path);
            return response;
        }

        std::string refused;
        if (!followRedirect(request, response, redirects, refused)) {
            removeFile(path);
            return httpFailure(std::move(refused));
        }
    }
}

}  // namespace launcher
