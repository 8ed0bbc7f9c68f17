// The part of one exchange that is the same for every Http implementation: the size limits, the
// choice between streaming and keeping the body in memory, progress, the cut-short check and the
// hand-over of an error body to the sink. An implementation feeds it the reply head and then the
// body as it arrives; any method returning false ends the exchange with the text it put in
// `failure`.
//
// Also holds the header checks shared by the implementations. Internal to net/.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/http.h"
#include "net/url.h"

namespace launcher {

class ReplyBody {
public:
    // The callbacks are borrowed for the life of the object.
    ReplyBody(const SinkFn& sink, std::uint64_t maxBytes, const ProgressFn& progress,
              const std::atomic<bool>& cancelled, const HeadFn& onHead)
        : sink_(sink),
          progress_(progress),
          onHead_(onHead),
          cancelled_(cancelled),
          maxBytes_(maxBytes) {}

    // After the head of the final reply. `contentLength` is the header's text (empty if absent);
    // `head` holds the other header fields the caller sees (its status is set here), and goes
    // to the request's head callback.
    [[nodiscard]] bool begin(std::int32_t status, std::string_view contentLength,
                             HttpResponse& head, std::string& failure);
    // One piece of the body, in arrival order.
    [[nodiscard]] bool add(const char* data, std::size_t count, std::string& failure);
    // After the last piece: the cut-short check and the hand-over of a kept error body.
    [[nodiscard]] bool finish(std::string& failure);

    bool begun() const { return begun_; }
    std::int32_t status() const { return status_; }
    std::uint64_t received() const { return received_; }
    std::string takeBody() { return std::move(body_); }

private:
    const SinkFn& sink_;
    const ProgressFn& progress_;
    const HeadFn& onHead_;
    const std::atomic<bool>& cancelled_;
    std::uint64_t maxBytes_;
    std::uint64_t contentLength_ = 0;  // 0: unknown
    std::uint64_t received_ = 0;
    std::int32_t status_ = 0;
    bool begun_ = false;
    bool streaming_ = false;
    std::string body_;
};

// The clocks of one exchange that no trickle of bytes can fool: the stop flags (the object's and
// the request's own), the request's total deadline and its minimum rate per window. The
// implementation calls check() at least every quarter of a second while the exchange runs, from
// one thread at a time.
class TransferClock {
public:
    TransferClock(const HttpRequest& request, const std::atomic<bool>& cancelled);

    // `moved`: the bytes sent and received so far (head and body). True while the exchange may
    // go on; otherwise false with "Cancelled" or "The connection timed out" in `failure`.
    [[nodiscard]] bool check(std::uint64_t moved, std::string& failure);

private:
    using Clock = std::chrono::steady_clock;
    const std::atomic<bool>& cancelled_;
    const std::atomic<bool>* cancel_;
    const Clock::time_point start_;
    const std::chrono::milliseconds total_;   // 0: none
    const std::chrono::milliseconds window_;  // 0: no minimum rate
    const std::uint64_t windowBytes_;
    Clock::time_point windowStart_;
    std::uint64_t movedAtWindowStart_ = 0;
};

// The value of a Content-Length header: its leading decimal digits, 0 when there are none (that
// is, unknown). A value too large for 64 bits saturates.
std::uint64_t parseContentLength(std::string_view text);

// False when a header name or value could split the request (CR, LF or NUL), or a name is empty
// or holds a colon.
bool isSafeHeader(std::string_view name, std::string_view value);

// The checks every implementation makes before anything is sent: not cancelled (neither the
// object nor the request's own flag), an address that parses (into `url`), headers that cannot
// split the request. True when the request may go, otherwise false with the failure's text in
// `failure`.
[[nodiscard]] bool checkRequest(const HttpRequest& request, const std::atomic<bool>& cancelled,
                                std::optional<ParsedUrl>& url, std::string& failure);

// The one redirect step of fetch, download and resumeDownload: after a redirect reply to
// `request`, counts it in `redirects` and readies `request` for the address it points to. Towards
// another origin the credentials stay behind; a 303 turns the request into a GET without a body.
// False when the policy refuses to follow, with the reason in `error`: kHttpTooManyRedirects past
// the fifth redirect or for an address that does not parse, kHttpRedirectAway for one that leaves
// https (plain http is followed only between loopback hosts), kHttpRedirectWithData when the
// request's body would go to another origin.
[[nodiscard]] bool followRedirect(HttpRequest& request, const HttpResponse& reply, int& redirects,
                                  std::string& error);

// ASCII case-insensitive comparison of header names.
bool sameHeaderName(std::string_view a, std::string_view b);

}  // namespace launcher
