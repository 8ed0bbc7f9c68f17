// Http: every network exchange of the launcher.
//
// One object lives for the whole run and is shared by every worker thread. An implementation
// performs single exchanges (`send`); this class adds the two operations callers use: `fetch`
// (in memory, at most 8 MiB) and `download` (streamed into a file). Both apply the transport
// policy themselves: https only (plain http only to this machine), at most five redirects,
// never a redirect from https down to http except between loopback hosts. A redirect to another
// origin (scheme, host or port) leaves the Authorization header behind and is refused when it
// would carry the request's body.
//
// Failures are values: a response with status 0 and one of the texts below in `error`. A reply
// that is not 2xx is not a failure here; it comes back with its status for the caller to judge.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace launcher {

// Failure texts, shown to the player as they are (often after a caller's prefix).
inline constexpr const char* kHttpCancelled = "Cancelled";
inline constexpr const char* kHttpBadAddress = "Bad address";
inline constexpr const char* kHttpBadHeader = "Bad request header";
inline constexpr const char* kHttpTooLarge = "The file is larger than expected";
inline constexpr const char* kHttpCutShort = "The download was cut short";
inline constexpr const char* kHttpInsecure = "Refused an insecure address (https only)";
inline constexpr const char* kHttpRedirectAway = "Refused a redirect away from https";
inline constexpr const char* kHttpTooManyRedirects = "Too many or bad redirects";
// A redirect to another scheme, host or port would carry the request's body along.
inline constexpr const char* kHttpRedirectWithData =
    "Refused a redirect that would send the request's data to another server";
// The texts the implementations map the system's failure codes onto.
inline constexpr const char* kHttpTimedOut = "The connection timed out";
inline constexpr const char* kHttpNoServer = "Can't find the server (are you offline?)";
inline constexpr const char* kHttpCannotConnect = "Can't connect to the server";
inline constexpr const char* kHttpConnectionLost = "The connection was lost";
inline constexpr const char* kHttpTlsFailed = "The secure connection failed (TLS certificate)";
// "Network error " + the system's code in decimal, for every code not mapped above.
inline constexpr const char* kHttpNetworkErrorPrefix = "Network error ";

// The in-memory cap of `fetch`, and of any reply body that is not streamed.
inline constexpr std::uint64_t kHttpMemoryLimit = 8388608;  // 8 MiB
// How much of a failed download's error body comes back in `HttpResponse::body`.
inline constexpr std::size_t kHttpErrorBodyLimit = 4096;
inline constexpr int kHttpMaxRedirects = 5;

struct HttpResponse;
// Sees the head of a reply (status and header fields, no body) before any of its body is handed
// on. False ends the exchange with the text it put in `refusal`.
using HeadFn = std::function<bool(const HttpResponse& head, std::string& refusal)>;

struct HttpRequest {
    std::string method = "GET";
    std::string url{};                                           // absolute, http or https
    std::vector<std::pair<std::string, std::string>> headers{};  // sent in this order
    std::string body{};                                          // sent only when not empty
    std::int32_t connectTimeoutMs = 10000;                       // name resolution and connecting
    std::int32_t transferTimeoutMs = 20000;                      // sending, and each receive
    // The whole exchange ends within this many milliseconds, however the bytes trickle in;
    // 0: no limit. `fetch` fills it from HttpLimits when it is 0.
    std::int32_t totalTimeoutMs = 0;
    // A minimum transfer rate: every `rateWindowMs` from the start of the exchange at least
    // `minWindowBytes` bytes must have moved (head and body, either way); 0 in either: none.
    // `download` fills both from HttpLimits when both are 0.
    std::int32_t rateWindowMs = 0;
    std::uint64_t minWindowBytes = 0;
    // The caller's own stop flag, seen within a quarter of a second whether or not bytes arrive;
    // the exchange then ends with "Cancelled". Borrowed: it must outlive the exchange. Null: none.
    const std::atomic<bool>* cancel = nullptr;
    // Called with the head of every reply that is not 1xx (a redirect's too). Empty: none.
    HeadFn onHead{};
};

struct HttpResponse {
    std::int32_t status = 0;  // 0: no complete answer; `error` says why
    std::string error;        // empty whenever `status` is not 0
    std::string body;
    std::string location;     // the Location header, empty if absent
    std::string contentType;  // the Content-Type header, empty if absent
    // Validators and the range of a partial reply (ranged downloads); empty if absent.
    std::string etag;          // the ETag header
    std::string lastModified;  // the Last-Modified header
    std::string contentRange;  // the Content-Range header
};

// The deadlines `fetch` and `download` give requests that do not set their own. Set once, before
// the first exchange (tests shorten them).
struct HttpLimits {
    std::int32_t fetchDeadlineMs = 60000;       // one fetch, its redirects included
    std::int32_t downloadWindowMs = 30000;      // a download must move at least...
    std::uint64_t downloadWindowBytes = 32768;  // ...this much per window (about 1 KiB/s)
};

// (bytes received so far, expected total from Content-Length or 0). False stops the transfer.
using ProgressFn = std::function<bool(std::uint64_t received, std::uint64_t total)>;
// Receives a streamed body in pieces. False stops the transfer.
using SinkFn = std::function<bool(const char* data, std::uint64_t count)>;

// What a resumable download keeps between calls besides the file itself.
struct ResumeState {
    // In: the validator (a strong ETag, else Last-Modified) of the reply the file's bytes came
    // from; empty: the file is not resumed. Out: the validator of the bytes now in the file;
    // empty when they cannot be resumed.
    std::string validator;
    // Called on the worker thread each time the file starts taking a reply's body, `validator`
    // already set for it, so the caller can record it before any byte arrives. Empty: none.
    std::function<void(const ResumeState&)> onStart{};
    // Out: how many bytes from before were kept instead of fetched again.
    std::uint64_t kept = 0;
};

class Http {
public:
    explicit Http(std::string userAgent) : userAgent_(std::move(userAgent)) {}
    virtual ~Http() = default;
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    // One exchange exactly as asked: no policy check, no redirects. A 2xx body goes to `sink`
    // when one is given, any other body is kept in memory (at most about 8 MiB) and, when a sink
    // is given, handed to it in one piece at the end. More than `maxBytes` of body (announced
    // or received) fails. Empty `sink` / `progress` mean none.
    virtual HttpResponse send(const HttpRequest& request, const SinkFn& sink,
                              std::uint64_t maxBytes, const ProgressFn& progress) = 0;

    // True when this client can work at all; otherwise false with the reason in `reason`.
    [[nodiscard]] virtual bool available(std::string& reason) = 0;

    // Stops every exchange of this object, those in progress and all later ones ("Cancelled").
    virtual void cancel() = 0;

    // An in-memory request that follows redirects; the body is kept up to 8 MiB.
    HttpResponse fetch(HttpRequest request);

    // As fetch, but a final 2xx body is streamed into `path` (created or truncated). On every
    // other outcome the file is removed; a refusal by the server keeps at most 4096 bytes of its
    // body in the response. `tap`, when set, sees every piece once it is written to the file;
    // each exchange (a redirect starts a new one) begins with a call of (nullptr, 0), so after a
    // 2xx result the pieces since the last such call are exactly the file's bytes.
    HttpResponse download(HttpRequest request, const std::filesystem::path& path,
                          std::uint64_t maxBytes, const ProgressFn& progress,
                          const SinkFn& tap = {});

    // As download, for a file of exactly `size` bytes whose transfer may be cut. A file already
    // at `path` with a validator in `state` is continued: Range from its end, with If-Range on the
    // validator, and the reply is appended only when it is a 206 whose Content-Range starts
    // exactly there and ends at `size`. Any other answer starts the file over (a 2xx body then
    // replaces it; a refusal, or a 206 for other bytes, is asked again once without Range). The
    // file never grows past `size`. On a failure with status 0 (cut, timed out, cancelled) what
    // arrived stays in the file and `state.validator` says whether it may be continued (when it
    // is empty the file is removed); on every other failure the file is removed. `progress` sees
    // the whole file's bytes so far (kept ones included) and `size`. The bytes are not checked
    // here: the caller hashes the whole file. `tap`, when set, sees every piece once it is
    // written; each body that reaches the file begins with a call of (nullptr, K), K being the
    // bytes kept before it (0 when the file starts over), so after a 2xx result the first K bytes
    // of the file and the pieces since the last such call are exactly the file's bytes.
    HttpResponse resumeDownload(HttpRequest request, const std::filesystem::path& path,
                                std::uint64_t size, ResumeState& state, const ProgressFn& progress,
                                const SinkFn& tap = {});

    const std::string& userAgent() const { return userAgent_; }
    bool isCancelled() const { return cancelled_.load(); }

    // Not thread-safe: call before the first exchange.
    void setLimits(const HttpLimits& limits) { limits_ = limits; }
    const HttpLimits& limits() const { return limits_; }

protected:
    // Set once by cancel(), never reset.
    std::atomic<bool> cancelled_{false};

private:
    const std::string userAgent_;
    HttpLimits limits_;
};

// The platform's implementation (libcurl on Linux, WinHTTP on Windows).
std::unique_ptr<Http> makeHttp(const std::string& userAgent);

// A response with status 0 and `error` as its only content.
HttpResponse httpFailure(std::string error);

// True for the statuses `fetch` and `download` follow: 301, 302, 303, 307, 308.
bool isRedirectStatus(std::int32_t status);

}  // namespace launcher
