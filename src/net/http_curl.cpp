// CurlHttp: the Http implementation on libcurl (Linux).
//
// Implemented:
// - one easy handle and one multi handle per exchange, so that worker threads never share
//   transfer state; nothing is reused between exchanges;
// - TLS 1.2 or later, the system's CA store, full peer and host name verification;
// - no cookie engine, no automatic redirects, no content decoding, http and https only;
// - connection sockets made close-on-exec, and libcurl's own wake-up socket pairs marked so;
// - proxies from the usual environment variables (libcurl's default), never for loopback hosts;
// - the connect time-out (name resolution, connecting and the TLS handshake), and a stall
//   time-out: once connected, the exchange fails when nothing is sent or received for
//   `transferTimeoutMs`;
// - the request's total deadline, minimum rate per window and own stop flag, looked at on every
//   pass of the loop (at least every 250 ms), so a server that trickles bytes cannot hold it;
// - cancel(): the multi handles in progress are woken up and their exchanges end at once.
// Left out: HTTP authentication, client certificates, connection reuse.
#include <curl/curl.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "base/text.h"
#include "net/http.h"
#include "net/http_reply.h"
#include "net/url.h"

namespace launcher {
namespace {

// libcurl's failure codes and the player's texts for them. Every code not listed becomes
// "Network error " followed by the code.
struct MappedError {
    CURLcode code;
    const char* text;
};
constexpr MappedError kMappedErrors[] = {
    {CURLE_OPERATION_TIMEDOUT, kHttpTimedOut},
    {CURLE_COULDNT_RESOLVE_HOST, kHttpNoServer},
    {CURLE_COULDNT_RESOLVE_PROXY, kHttpNoServer},
    {CURLE_ABORTED_BY_CALLBACK, kHttpCancelled},
    {CURLE_COULDNT_CONNECT, kHttpCannotConnect},
    {CURLE_SEND_ERROR, kHttpConnectionLost},
    {CURLE_RECV_ERROR, kHttpConnectionLost},
    {CURLE_GOT_NOTHING, kHttpConnectionLost},
    {CURLE_HTTP2, kHttpConnectionLost},
    {CURLE_HTTP2_STREAM, kHttpConnectionLost},
    {CURLE_PARTIAL_FILE, kHttpCutShort},
    {CURLE_SSL_CONNECT_ERROR, kHttpTlsFailed},
    {CURLE_PEER_FAILED_VERIFICATION, kHttpTlsFailed},
    {CURLE_SSL_CERTPROBLEM, kHttpTlsFailed},
    {CURLE_SSL_CIPHER, kHttpTlsFailed},
    {CURLE_SSL_CACERT_BADFILE, kHttpTlsFailed},
    {CURLE_SSL_CRL_BADFILE, kHttpTlsFailed},
    {CURLE_SSL_ISSUER_ERROR, kHttpTlsFailed},
    {CURLE_SSL_INVALIDCERTSTATUS, kHttpTlsFailed},
    {CURLE_SSL_PINNEDPUBKEYNOTMATCH, kHttpTlsFailed},
    {CURLE_SSL_SHUTDOWN_FAILED, kHttpTlsFailed},
};

std::string mappedError(CURLcode code) {
    for (const MappedError& row : kMappedErrors) {
        if (row.code == code) return row.text;
    }
    return kHttpNetworkErrorPrefix + std::to_string(static_cast<int>(code));
}

// The multi handle waits at most this long before the loop looks at the stop flags and the
// clocks again.
constexpr int kPollMs = 250;
constexpr long kBufferBytes = 65536;

// The state of one exchange, reached from libcurl's callbacks.
struct Exchange {
    explicit Exchange(ReplyBody& reply) : reply(reply) {}
    ReplyBody& reply;
    std::string failure;  // set by a callback that stopped the transfer
    std::int32_t headStatus = 0;
    bool headDone = false;
    HttpResponse head;  // the header fields callers see (no body)
    std::string contentLength;
};

// The header fields an exchange keeps, by name; the first of repeated headers counts.
std::string* keptHeader(HttpResponse& head, std::string_view name) {
    if (sameHeaderName(name, "Location")) return &head.location;
    if (sameHeaderName(name, "Content-Type")) return &head.contentType;
    if (sameHeaderName(name, "ETag")) return &head.etag;
    if (sameHeaderName(name, "Last-Modified")) return &head.lastModified;
    if (sameHeaderName(name, "Content-Range")) return &head.contentRange;
    return nullptr;
}

std::int32_t statusFromLine(std::string_view line) {
    // "HTTP/1.1 200 OK" or "HTTP/2 200"
    std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return 0;
    std::int32_t status = 0;
    for (std::size_t i = space + 1; i < line.size() && i < space + 4; ++i) {
        if (line[i] < '0' || line[i] > '9') return 0;
        status = status * 10 + (line[i] - '0');
    }
    return status;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    const size_t bytes = size * count;
    if (ex.headDone) return bytes;  // trailers of a chunked body
    std::string_view line(data, bytes);
    if (line.substr(0, 5) == "HTTP/") {
        // A new head: after a 1xx reply the final one follows.
        ex.headStatus = statusFromLine(line);
        ex.head = HttpResponse();
        ex.contentLength.clear();
        return bytes;
    }
    if (trimTextView(line).empty()) {
        if (ex.headStatus >= 100 && ex.headStatus <= 199) return bytes;
        ex.headDone = true;
        return ex.reply.begin(ex.headStatus, ex.contentLength, ex.head, ex.failure) ? bytes : 0;
    }
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return bytes;
    std::string_view name = trimTextView(line.substr(0, colon));
    std::string_view value = trimTextView(line.substr(colon + 1));
    // The first of repeated headers counts.
    if (std::string* kept = keptHeader(ex.head, name); kept != nullptr && kept->empty()) {
        *kept = value;
    }
    if (sameHeaderName(name, "Content-Length") && ex.contentLength.empty()) {
        ex.contentLength = value;
    }
    return bytes;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    const size_t bytes = size * count;
    if (!ex.headDone) {
        ex.headDone = true;
        if (!ex.reply.begin(ex.headStatus, ex.contentLength, ex.head, ex.failure)) return 0;
    }
    return ex.reply.add(data, bytes, ex.failure) ? bytes : 0;
}

// Every connection's socket is made close-on-exec from the start, so no program started meanwhile
// (the game, the browser) inherits it.
curl_socket_t openSocket(void*, curlsocktype, curl_sockaddr* address) {
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// libcurl makes a socket pair of its own for every multi handle (to wake it up) without
// close-on-exec, and offers no way to ask for it. Right after making a multi handle, every socket
// of the process that lacks the flag gets it: the launcher never means to hand a socket to a
// program it starts.
void keepSocketsFromChildren() {
    DIR* folder = ::opendir("/proc/self/fd");
    if (folder == nullptr) return;
    const int own = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd <= 2 || fd == own) continue;
        const int flags = ::fcntl(static_cast<int>(fd), F_GETFD);
        if (flags < 0 || (flags & FD_CLOEXEC) != 0) continue;
        struct stat info;
        if (::fstat(static_cast<int>(fd), &info) == 0 && S_ISSOCK(info.st_mode)) {
            ::fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
        }
    }
    ::closedir(folder);
}

// Owns the handles and header list of one exchange.
struct Handles {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* headers = nullptr;
    bool added = false;
    ~Handles() {
        if (added) curl_multi_remove_handle(multi, easy);
        if (multi) curl_multi_cleanup(multi);
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
};

bool hasHeader(const HttpRequest& request, std::string_view name) {
    for (const auto& [key, value] : request.headers) {
        if (sameHeaderName(key, name)) return true;
    }
    return false;
}

class CurlHttp final : public Http {
public:
    explicit CurlHttp(const std::string& userAgent);
    HttpResponse send(const HttpRequest& request, const SinkFn& sink, std::uint64_t maxBytes,
                      const ProgressFn& progress) override;
    bool available(std::string& reason) override {
        reason = unavailable_;
        return unavailable_.empty();
    }
    void cancel() override;

private:
    bool setUp(Handles& handles, const HttpRequest& request, const ParsedUrl& url,
               Exchange& exchange);
    CURLcode run(Handles& handles, const HttpRequest& request, bool tls, Exchange& exchange);

    std::string unavailable_;
    std::mutex mutex_;
    std::vector<CURLM*> inProgress_;  // guarded by mutex_
};

CurlHttp::CurlHttp(const std::string& userAgent) : Http(userAgent) {
    static const CURLcode started = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (started != CURLE_OK) {
        unavailable_ = "The network library could not be started (curl error " +
                       std::to_string(static_cast<int>(started)) + ").";
        return;
    }
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    if (info == nullptr || (info->features & CURL_VERSION_SSL) == 0) {
        unavailable_ = "The network library cannot make secure connections.";
    }
}

void CurlHttp::cancel() {
    cancelled_.store(true);
    std::lock_guard<std::mutex> lock(mutex_);
    for (CURLM* multi : inProgress_)
        curl_multi_wakeup(multi);
}

bool CurlHttp::setUp(Handles& handles, const HttpRequest& request, const ParsedUrl& url,
                     Exchange& exchange) {
    CURL* easy = handles.easy;
    const std::string address =
        url.scheme + "://" + url.host + ":" + std::to_string(url.port) + url.target;
    bool ok = curl_easy_setopt(easy, CURLOPT_URL, address.c_str()) == CURLE_OK;
    ok &= curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok &= curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok &= curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
    ok &= curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &openSocket) == CURLE_OK;
    ok &= curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L) == CURLE_OK;
    ok &= curl_easy_setopt(easy, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2) == CURLE_OK;
    ok &= curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    ok &= curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    ok &= curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK;
    ok &= curl_easy_setopt(easy, CURLOPT_USERAGENT, userAgent().c_str()) == CURLE_OK;
    ok &= curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kBufferBytes) == CURLE_OK;
    ok &= curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                           static_cast<long>(request.connectTimeoutMs)) == CURLE_OK;
    if (isLoopbackHost(url)) {
        ok &= curl_easy_setopt(easy, CURLOPT_PROXY, "") == CURLE_OK;
    }

    if (request.method == "HEAD") {
        ok &= curl_easy_setopt(easy, CURLOPT_NOBODY, 1L) == CURLE_OK;
    } else if (request.method != "GET" || !request.body.empty()) {
        ok &= curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str()) == CURLE_OK;
    }
    if (!request.body.empty()) {
        ok &= curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data()) == CURLE_OK;
        ok &= curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                               static_cast<curl_off_t>(request.body.size())) == CURLE_OK;
    }

    // Exactly the caller's headers: libcurl's own Accept, Expect and form Content-Type are
    // switched off unless the caller names them.
    for (const auto& [name, value] : request.headers) {
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        curl_slist* grown = curl_slist_append(handles.headers, line.c_str());
        if (grown == nullptr) return false;
        handles.headers = grown;
    }
    for (const char* name : {"Accept", "Expect", "Content-Type"}) {
        if (hasHeader(request, name)) continue;
        curl_slist* grown = curl_slist_append(handles.headers, (std::string(name) + ":").c_str());
        if (grown == nullptr) return false;
        handles.headers = grown;
    }
    ok &= curl_easy_setopt(easy, CURLOPT_HTTPHEADER, handles.headers) == CURLE_OK;

    ok &= curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &onHeader) == CURLE_OK;
    ok &= curl_easy_setopt(easy, CURLOPT_HEADERDATA, &exchange) == CURLE_OK;
    ok &= curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onBody) == CURLE_OK;
    ok &= curl_easy_setopt(easy, CURLOPT_WRITEDATA, &exchange) == CURLE_OK;
    return ok;
}

CURLcode CurlHttp::run(Handles& handles, const HttpRequest& request, bool tls, Exchange& exchange) {
    using Clock = std::chrono::steady_clock;
    const auto stallLimit = std::chrono::milliseconds(request.transferTimeoutMs);
    TransferClock clock(request, cancelled_);
    auto lastActivity = Clock::now();
    curl_off_t lastBytes = -1;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(handles.multi, &running) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
        if (running == 0) break;

        curl_off_t sent = 0;
        curl_off_t received = 0;
        long headBytes = 0;
        curl_easy_getinfo(handles.easy, CURLINFO_SIZE_UPLOAD_T, &sent);
        curl_easy_getinfo(handles.easy, CURLINFO_SIZE_DOWNLOAD_T, &received);
        curl_easy_getinfo(handles.easy, CURLINFO_HEADER_SIZE, &headBytes);
        const curl_off_t moved = sent + received + headBytes;
        // The stop flags, the total deadline and the minimum rate: seen on every pass, so within
        // kPollMs whether or not bytes arrive.
        if (!clock.check(static_cast<std::uint64_t>(moved), exchange.failure)) {
            return CURLE_ABORTED_BY_CALLBACK;
        }

        // The stall clock runs only once the connection (with its TLS handshake) is up; before
        // that the connect time-out applies. Any byte sent or received restarts it.
        curl_off_t connectedAt = 0;
        curl_easy_getinfo(handles.easy, tls ? CURLINFO_APPCONNECT_TIME_T : CURLINFO_CONNECT_TIME_T,
                          &connectedAt);
        if (connectedAt > 0) {
            const auto now = Clock::now();
            if (moved != lastBytes) {
                lastBytes = moved;
                lastActivity = now;
            } else if (now - lastActivity > stallLimit) {
                return CURLE_OPERATION_TIMEDOUT;
            }
        }

        if (curl_multi_poll(handles.multi, nullptr, 0, kPollMs, nullptr) != CURLM_OK) {
            return CURLE_OUT_OF_MEMORY;
        }
    }
    CURLcode result = CURLE_OK;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(handles.multi, &queued)) {
        if (message->msg == CURLMSG_DONE) result = message->data.result;
    }
    return result;
}

HttpResponse CurlHttp::send(const HttpRequest& request, const SinkFn& sink, std::uint64_t maxBytes,
                            const ProgressFn& progress) {
    std::optional<ParsedUrl> url;
    if (std::string error; !checkRequest(request, cancelled_, url, error)) {
        return httpFailure(std::move(error));
    }
    if (!unavailable_.empty()) return httpFailure(unavailable_);

    Handles handles;
    handles.easy = curl_easy_init();
    handles.multi = curl_multi_init();
    if (handles.easy == nullptr || handles.multi == nullptr) {
        return httpFailure(mappedError(CURLE_OUT_OF_MEMORY));
    }
    keepSocketsFromChildren();
    ReplyBody reply(sink, maxBytes, progress, cancelled_, request.onHead);
    Exchange exchange(reply);
    if (!setUp(handles, request, *url, exchange)) {
        return httpFailure(mappedError(CURLE_OUT_OF_MEMORY));
    }
    if (curl_multi_add_handle(handles.multi, handles.easy) != CURLM_OK) {
        return httpFailure(mappedError(CURLE_OUT_OF_MEMORY));
    }
    handles.added = true;

    CURLcode result;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        inProgress_.push_back(handles.multi);
    }
    if (cancelled_.load()) {
        result = CURLE_ABORTED_BY_CALLBACK;
    } else {
        result = run(handles, request, url->scheme == "https", exchange);
    }
    {
        std::unique_lock<std::mutex> lock(mutex_);
        std::erase(inProgress_, handles.multi);
    }

    // A callback's own reason wins over libcurl's code for the stop it caused.
    if (!exchange.failure.empty()) return httpFailure(exchange.failure);
    if (cancelled_.load()) return httpFailure(kHttpCancelled);
    if (result != CURLE_OK) return httpFailure(mappedError(result));

    std::string failure;
    if (!reply.begun()) {
        long status = 0;
        curl_easy_getinfo(handles.easy, CURLINFO_RESPONSE_CODE, &status);
        if (!reply.begin(static_cast<std::int32_t>(status), exchange.contentLength, exchange.head,
                         failure)) {
            return httpFailure(failure);
        }
    }
    if (reply.status() == 0) return httpFailure(mappedError(CURLE_WEIRD_SERVER_REPLY));
    if (!reply.finish(failure)) return httpFailure(failure);

    HttpResponse response = std::move(exchange.head);
    response.status = reply.status();
    response.body = reply.takeBody();  // empty when the body was streamed
    return response;
}

}  // namespace

std::unique_ptr<Http> makeHttp(const std::string& userAgent) {
    return std::make_unique<CurlHttp>(userAgent);
}

}  // namespace launcher
