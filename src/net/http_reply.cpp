/*
 * Carries one reply from its head to its last byte and decides when the exchange must stop.
 * checkRequest runs before anything is sent; then ReplyBody takes begin once, add for each piece
 * and finish at the end, with the status, length and byte count from earlier calls steering the
 * later ones. TransferClock runs beside it and judges time and speed from the running byte total
 * its caller passes in. A refusal is a false return with the reason in `failure`.
 */
#include "net/http_reply.h"

#include <algorithm>
#include <limits>

namespace launcher {

bool ReplyBody::begin(std::int32_t status, std::string_view contentLength, HttpResponse& head,
                      std::string& failure) {
    begun_ = true;
    status_ = status;
    head.status = status;
    contentLength_ = parseContentLength(contentLength);
    // An unknown length is 0 and passes here; add() then enforces the limit on the bytes that
    // really arrive.
    if (contentLength_ > maxBytes_) {
        failure = kHttpTooLarge;
        return false;
    }
    // The callback may open or truncate a file, as resumeDownload's does, so it runs only once the
    // declared length has passed.
    if (onHead_ && !onHead_(head, failure)) return false;
    streaming_ = sink_ && status >= 200 && status <= 299;
    return true;
}

bool ReplyBody::add(const char* data, std::size_t count, std::string& failure) {
    if (cancelled_.load()) {
        failure = kHttpCancelled;
        return false;
    }
    if (count == 0) return true;
    received_ += count;
    // Checked before the sink sees the piece: with a limit of 10 and 8 bytes received, a piece of
    // 3 is refused whole.
    if (received_ > maxBytes_) {
        failure = kHttpTooLarge;
        return false;
    }
    if (streaming_) {
        if (!sink_(data, count)) {
            failure = kHttpCancelled;
            return false;
        }
    } else if (body_.size() < kHttpMemoryLimit) {
        // Whole pieces only: a kept body ends at most one piece past the limit.
        body_.append(data, count);
    }
    if (progress_ && !progress_(received_, contentLength_)) {
        failure = kHttpCancelled;
        return false;
    }
    return true;
}

bool ReplyBody::finish(std::string& failure) {
    // A declared length of 0 looks the same as a missing header, so neither is checked.
    if (contentLength_ != 0 && received_ != contentLength_) {
        failure = kHttpCutShort;
        return false;
    }
    if (sink_ && !streaming_ && !body_.empty()) {
        // The server's error text, for download() to read back; its answer does not matter.
        (void)sink_(body_.data(), body_.size());
    }
    return true;
}

// Negative times become 0, which switches that limit off; a rate window without a minimum byte
// count is off too.
TransferClock::TransferClock(const HttpRequest& request, const std::atomic<bool>& cancelled)
    : cancelled_(cancelled),
      cancel_(request.cancel),
      start_(Clock::now()),
      total_(std::max<std::int32_t>(request.totalTimeoutMs, 0)),
      window_(request.minWindowBytes > 0 ? std::max<std::int32_t>(request.rateWindowMs, 0) : 0),
      windowBytes_(request.minWindowBytes),
      windowStart_(start_) {}

bool TransferClock::check(std::uint64_t moved, std::string& failure) {
    if (cancelled_.load() || (cancel_ != nullptr && cancel_->load())) {
        failure = kHttpCancelled;
        return false;
    }
    const Clock::time_point now = Clock::now();
    if (total_.count() > 0 && now - start_ >= total_) {
        failure = kHttpTimedOut;
        return false;
    }
    if (window_.count() > 0 && now - windowStart_ >= window_) {
        // The subtraction is unsigned, so `moved` must never decrease between calls.
        if (moved - movedAtWindowStart_ < windowBytes_) {
            failure = kHttpTimedOut;
            return false;
        }
        windowStart_ = now;
        movedAtWindowStart_ = moved;
    }
    return true;
}

std::uint64_t parseContentLength(std::string_view text) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, so nothing wraps: after 1844674407370955161 a digit 5 still
        // fits exactly, while a 6 saturates.
        if (value > (kMax - digit) / 10) return kMax;
        value = value * 10 + digit;
    }
    return value;
}

bool isSafeHeader(std::string_view name, std::string_view value) {
    if (name.empty() || name.find(':') != std::string_view::npos) return false;
    for (std::string_view part : {name, value}) {
        for (char c : part) {
            if (c == '\r' || c == '\n' || c == '\0') return false;
        }
    }
    return true;
}

bool sameHeaderName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
        if (x != y) return false;
    }
    return true;
}

bool checkRequest(const HttpRequest& request, const std::atomic<bool>& cancelled,
                  std::optional<ParsedUrl>& url, std::string& failure) {
    if (cancelled.load() || (request.cancel != nullptr && request.cancel->load())) {
        failure = kHttpCancelled;
        return false;
    }
    // Overwrites `url` even on failure, leaving it empty when the address does not parse.
    url = parseUrl(request.url);
    if (!url) {
        failure = kHttpBadAddress;
        return false;
    }
    for (const auto& [name, value] : request.headers) {
        if (!isSafeHeader(name, value)) {
            failure = kHttpBadHeader;
            return false;
        }
    }
    return true;
}

}  // namespace launcher
