// Http::resumeDownload: a download that survives being cut, asking only for the bytes it lacks.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>
#include <system_error>

#include "net/http.h"
#include "net/http_reply.h"
#include "net/url.h"
#include "platform/file_system.h"

namespace launcher {
namespace {

// The validator a later If-Range may name: a strong ETag, else Last-Modified (a weak ETag never
// matches in If-Range). Empty: the reply cannot be resumed.
std::string resumeValidator(const HttpResponse& head) {
    std::string validator =
        !head.etag.empty() && !head.etag.starts_with("W/") ? head.etag : head.lastModified;
    // Sent back as a header later: a value that could not be is no validator.
    return isSafeHeader("If-Range", validator) ? validator : std::string();
}

std::optional<std::uint64_t> parseDecimal(std::string_view text) {
    if (text.empty() || text.size() > 19) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

// True when a Content-Range ("bytes FIRST-LAST/TOTAL", TOTAL may be "*") covers exactly the
// bytes from `have` to the end of a file of `size` bytes.
bool rangeContinues(std::string_view text, std::uint64_t have, std::uint64_t size) {
    constexpr std::string_view kUnit = "bytes ";
    if (!text.starts_with(kUnit)) return false;
    text.remove_prefix(kUnit.size());
    const std::size_t dash = text.find('-');
    const std::size_t slash = text.find('/');
    if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) {
        return false;
    }
    const std::optional<std::uint64_t> first = parseDecimal(text.substr(0, dash));
    const std::optional<std::uint64_t> last = parseDecimal(text.substr(dash + 1, slash - dash - 1));
    const std::string_view totalText = text.substr(slash + 1);
    if (!first || !last || *first != have || *last + 1 != size) return false;
    if (totalText == "*") return true;
    const std::optional<std::uint64_t> total = parseDecimal(totalText);
    return total && *total == size;
}

void removeFile(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// One request (with its redirects) of a resumable download.
struct Attempt {
    HttpResponse response;
    bool rangeRefused = false;  // a 206 for other bytes than the file lacks
    bool touched = false;       // the file took a body (it was opened for writing)
    bool appended = false;      // ...and that body continued the kept bytes
};

Attempt attempt(Http& http, HttpRequest request, const std::filesystem::path& path,
                std::uint64_t size, std::uint64_t have, ResumeState& state,
                const ProgressFn& progress, const SinkFn& tap) {
    const std::u8string pathU8 = path.u8string();
    const std::string pathText(pathU8.begin(), pathU8.end());
    if (have > 0) {
        request.headers.emplace_back("Range", "bytes=" + std::to_string(have) + "-");
        request.headers.emplace_back("If-Range", state.validator);
    }
    Attempt out;
    int redirects = 0;
    for (;;) {
        if (http.isCancelled()) {
            out.response = httpFailure(kHttpCancelled);
            return out;
        }
        if (!isAllowedUrl(request.url)) {
            out.response = httpFailure(kHttpInsecure);
            return out;
        }
        std::FILE* file = nullptr;
        std::uint64_t written = 0;  // bytes in the file
        std::uint64_t start = 0;    // bytes in the file before this reply
        bool openFailed = false;
        bool writeFailed = false;
        bool tooLarge = false;
        std::string errorBody;
        request.onHead = [&](const HttpResponse& head, std::string& refusal) {
            if (head.status < 200 || head.status > 299) return true;
            if (head.status == 206) {
                if (have == 0 || !rangeContinues(head.contentRange, have, size)) {
                    out.rangeRefused = true;
                    refusal = kHttpCutShort;
                    return false;
                }
                start = have;
                out.appended = true;
                file = platform::openFile(path, "ab");
            } else {
                // A whole body: the file starts over, and so does what may resume it.
                start = 0;
                state.validator = resumeValidator(head);
                file = platform::openFile(path, "wb");
            }
            if (file == nullptr) {
                openFailed = true;
                refusal = "Could not write " + pathText;
                return false;
            }
            out.touched = true;
            written = start;
            if (tap) tap(nullptr, start);
            if (state.onStart) state.onStart(state);
            return true;
        };
        const SinkFn sink = [&](const char* data, std::uint64_t count) {
            if (file == nullptr) {  // a refusal's text, handed over in one piece at the end
                errorBody.append(data, std::min<std::size_t>(static_cast<std::size_t>(count),
                                                             kHttpErrorBodyLimit));
                return true;
            }
            if (count > size - written) {
                tooLarge = true;
                return false;
            }
            if (std::fwrite(data, 1, count, file) != count) {
                writeFailed = true;
                return false;
            }
            written += count;
            return !tap || tap(data, count);
        };
        const ProgressFn counted = [&](std::uint64_t received, std::uint64_t) {
            return !progress || progress(start + received, size);
        };
        HttpResponse response = http.send(request, sink, size, counted);
        if (file != nullptr && std::fclose(file) != 0) writeFailed = true;

        if (writeFailed) {
            out.response = httpFailure("Could not write " + pathText + " (disk full?)");
        } else if (tooLarge) {
            out.response = httpFailure(kHttpTooLarge);
        } else if (openFailed || out.rangeRefused) {
            out.response = httpFailure(response.error);
        } else if (isRedirectStatus(response.status)) {
            std::string refused;
            if (!followRedirect(request, response, redirects, refused)) {
                out.response = httpFailure(std::move(refused));
                return out;
            }
            continue;
        } else {
            if (response.status != 0 && (response.status < 200 || response.status > 299)) {
                response.body = std::move(errorBody);
            }
            out.response = std::move(response);
        }
        return out;
    }
}

}  // namespace

HttpResponse Http::resumeDownload(HttpRequest request, const std::filesystem::path& path,
                                  std::uint64_t size, ResumeState& state,
                                  const ProgressFn& progress, const SinkFn& tap) {
    if (request.rateWindowMs == 0 && request.minWindowBytes == 0) {
        request.rateWindowMs = limits_.downloadWindowMs;
        request.minWindowBytes = limits_.downloadWindowBytes;
    }
    // What may be continued: a file shorter than the whole with a validator to ask with.
    std::uint64_t have = 0;
    if (!isSafeHeader("If-Range", state.validator)) state.validator.clear();
    if (!state.validator.empty()) {
        std::error_code ec;
        const std::uintmax_t found = std::filesystem::file_size(path, ec);
        if (!ec && found < size) have = found;
    }
    if (have == 0) state.validator.clear();
    state.kept = 0;

    for (;;) {
        Attempt result = attempt(*this, request, path, size, have, state, progress, tap);
        HttpResponse& response = result.response;
        const bool success = response.status >= 200 && response.status <= 299;
        if (success) {
            state.kept = result.appended ? have : 0;
            return response;
        }
        // A ranged request the server would not continue: once more for the whole file.
        const bool refusal = response.status != 0 || result.rangeRefused;
        if (have > 0 && refusal && !result.touched && !isCancelled()) {
            removeFile(path);
            have = 0;
            state.validator.clear();
            continue;
        }
        // A cut keeps what arrived when it can be continued; anything else leaves no file.
        const bool cut = response.status == 0 && !result.rangeRefused &&
                         response.error.rfind("Could not write ", 0) != 0 &&
                         response.error != kHttpTooLarge;
        if (!cut || state.validator.empty()) {
            removeFile(path);
            state.validator.clear();
        }
        return response;
    }
}

}  // namespace launcher
