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
// - cancel(): the multi handles in progress are woken up and their exchanges end at once;
// - libcurl (and the TLS, name service and other libraries it brings) is loaded at run time, the
//   first time an exchange or `available()` needs it, not when the program starts: nothing before
//   the first frame uses the network. A library that cannot be loaded, or lacks a function, makes
//   the client unavailable with a sentence that names the library and says why.
// Left out: HTTP authentication, client certificates, connection reuse.
//
// <curl/curl.h> gives the types, constants and prototypes; no curl function is linked, every
// call goes through the table of the library loaded (CurlApi).
#include "net/http_curl.h"

#include <curl/curl.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "net/http_reply.h"
#include "net/url.h"

namespace launcher {
namespace {

// The libcurl functions the client calls, from the library loaded at run time. Filled once by
// CurlLibrary::load and read-only afterwards, so every worker thread may call through it.
struct CurlApi {
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_version_info) version_info = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_poll) multi_poll = nullptr;
    decltype(&curl_multi_wakeup) multi_wakeup = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

// One library file, loaded and started (curl_global_init) the first time a client needs it, by
// whichever thread asks first; the others wait for that answer. Never unloaded: exchanges of
// clients alive until the process ends may still run in it.
class CurlLibrary {
public:
    explicit CurlLibrary(std::string file) : file_(std::move(file)) {}
    CurlLibrary(const CurlLibrary&) = delete;
    CurlLibrary& operator=(const CurlLibrary&) = delete;

    // The functions, or null with the player's sentence in `reason`. The same answer every time.
    const CurlApi* load(std::string& reason) {
        std::call_once(once_, [this] { failure_ = open(); });
        reason = failure_;
        return failure_.empty() ? &api_ : nullptr;
    }

private:
    // Empty when the library works; otherwise why not.
    std::string open();
    template <typename Function>
    bool find(void* handle, const char* name, Function& function, std::string& failure);

    const std::string file_;
    std::once_flag once_;
    CurlApi api_;          // written only inside once_
    std::string failure_;  // written only inside once_
};

template <typename Function>
bool CurlLibrary::find(void* handle, const char* name, Function& function, std::string& failure) {
    ::dlerror();
    void* address = ::dlsym(handle, name);
    if (address == nullptr) {
        const char* why = ::dlerror();
        failure = "The network library could not be started (" + file_ + " lacks " + name +
                  (why != nullptr ? std::string(": ") + why : std::string()) + ").";
        return false;
    }
    function = reinterpret_cast<Function>(address);
    return true;
}

std::string CurlLibrary::open() {
    // Local: the library's symbols (and those of the TLS libraries it brings) stay out of the
    // lookups of everything loaded later.
    void* handle = ::dlopen(file_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        return "The network library could not be started (" + file_ +
               " could not be loaded: " + (why != nullptr ? why : "no reason given") + ").";
    }
    std::string failure;
    CurlApi& api = api_;
    const bool found = find(handle, "curl_global_init", api.global_init, failure) &&
                       find(handle, "curl_version_info", api.version_info, failure) &&
                       find(handle, "curl_easy_init", api.easy_init, failure) &&
                       find(handle, "curl_easy_setopt", api.easy_setopt, failure) &&
                       find(handle, "curl_easy_getinfo", api.easy_getinfo, failure) &&
                       find(handle, "curl_easy_cleanup", api.easy_cleanup, failure) &&
                       find(handle, "curl_multi_init", api.multi_init, failure) &&
                       find(handle, "curl_multi_add_handle", api.multi_add_handle, failure) &&
                       find(handle, "curl_multi_remove_handle", api.multi_remove_handle, failure) &&
                       find(handle, "curl_multi_perform", api.multi_perform, failure) &&
                       find(handle, "curl_multi_poll", api.multi_poll, failure) &&
                       find(handle, "curl_multi_wakeup", api.multi_wakeup, failure) &&
                       find(handle, "curl_multi_info_read", api.multi_info_read, failure) &&
                       find(handle, "curl_multi_cleanup", api.multi_cleanup, failure) &&
                       find(handle, "curl_slist_append", api.slist_append, failure) &&
                       find(handle, "curl_slist_free_all", api.slist_free_all, failure);
    // A library without every function is of no use; one that has them all stays loaded for the
    // rest of the run.
    if (!found) {
        ::dlclose(handle);
        return failure;
    }
    const CURLcode started = api.global_init(CURL_GLOBAL_DEFAULT);
    if (started != CURLE_OK) {
        return "The network library could not be started (curl error " +
               std::to_string(static_cast<int>(started)) + ").";
    }
    const curl_version_info_data* info = api.version_info(CURLVERSION_NOW);
    if (info == nullptr || (info->features & CURL_VERSION_SSL) == 0) {
        return "The network library cannot make secure connections.";
    }
    return {};
}

// The system's libcurl, shared by every client makeHttp makes.
const std::shared_ptr<CurlLibrary>& systemCurl() {
    static const auto library = std::make_shared<CurlLibrary>(kCurlLibraryFile);
    return library;
}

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
    explicit Handles(const CurlApi& curl) : curl(curl) {}
    Handles(const Handles&) = delete;
    Handles& operator=(const Handles&) = delete;
    const CurlApi& curl;
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* headers = nullptr;
    bool added = false;
    ~Handles() {
        if (added) curl.multi_remove_handle(multi, easy);
        if (multi) curl.multi_cleanup(multi);
        if (easy) curl.easy_cleanup(easy);
        curl.slist_free_all(headers);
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
    CurlHttp(const std::string& userAgent, std::shared_ptr<CurlLibrary> library)
        : Http(userAgent), library_(std::move(library)) {}
    HttpResponse send(const HttpRequest& request, const SinkFn& sink, std::uint64_t maxBytes,
                      const ProgressFn& progress) override;
    // Loads the library the first time it is asked (on the calling thread).
    bool available(std::string& reason) override { return library_->load(reason) != nullptr; }
    void cancel() override;

private:
    bool setUp(Handles& handles, const HttpRequest& request, const ParsedUrl& url,
               Exchange& exchange);
    CURLcode run(Handles& handles, const HttpRequest& request, bool tls, Exchange& exchange);

    const std::shared_ptr<CurlLibrary> library_;
    std::mutex mutex_;
    // Each with the functions that made it (a multi handle exists only once the library works).
    std::vector<std::pair<CURLM*, const CurlApi*>> inProgress_;  // guarded by mutex_
};

void CurlHttp::cancel() {
    cancelled_.store(true);
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [multi, curl] : inProgress_)
        curl->multi_wakeup(multi);
}

bool CurlHttp::setUp(Handles& handles, const HttpRequest& request, const ParsedUrl& url,
                     Exchange& exchange) {
    CURL* easy = handles.easy;
    const auto setopt = handles.curl.easy_setopt;
    const std::string address =
        url.scheme + "://" + url.host + ":" + std::to_string(url.port) + url.target;
    bool ok = setopt(easy, CURLOPT_URL, address.c_str()) == CURLE_OK;
    ok &= setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok &= setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok &= setopt(easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
    ok &= setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &openSocket) == CURLE_OK;
    ok &= setopt(easy, CURLOPT_PATH_AS_IS, 1L) == CURLE_OK;
    ok &= setopt(easy, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2) == CURLE_OK;
    ok &= setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    ok &= setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    ok &= setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK;
    ok &= setopt(easy, CURLOPT_USERAGENT, userAgent().c_str()) == CURLE_OK;
    ok &= setopt(easy, CURLOPT_BUFFERSIZE, kBufferBytes) == CURLE_OK;
    ok &= setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeoutMs)) ==
          CURLE_OK;
    if (isLoopbackHost(url)) {
        ok &= setopt(easy, CURLOPT_PROXY, "") == CURLE_OK;
    }

    if (request.method == "HEAD") {
        ok &= setopt(easy, CURLOPT_NOBODY, 1L) == CURLE_OK;
    } else if (request.method != "GET" || !request.body.empty()) {
        ok &= setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str()) == CURLE_OK;
    }
    if (!request.body.empty()) {
        ok &= setopt(easy, CURLOPT_POSTFIELDS, request.body.data()) == CURLE_OK;
        ok &= setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body.size())) == CURLE_OK;
    }

    // Exactly the caller's headers: libcurl's own Accept, Expect and form Content-Type are
    // switched off unless the caller names them.
    for (const auto& [name, value] : request.headers) {
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        curl_slist* grown = handles.curl.slist_append(handles.headers, line.c_str());
        if (grown == nullptr) return false;
        handles.headers = grown;
    }
    for (const char* name : {"Accept", "Expect", "Content-Type"}) {
        if (hasHeader(request, name)) continue;
        curl_slist* grown =
            handles.curl.slist_append(handles.headers, (std::string(name) + ":").c_str());
        if (grown == nullptr) return false;
        handles.headers = grown;
    }
    ok &= setopt(easy, CURLOPT_HTTPHEADER, handles.headers) == CURLE_OK;

    ok &= setopt(easy, CURLOPT_HEADERFUNCTION, &onHeader) == CURLE_OK;
    ok &= setopt(easy, CURLOPT_HEADERDATA, &exchange) == CURLE_OK;
    ok &= setopt(easy, CURLOPT_WRITEFUNCTION, &onBody) == CURLE_OK;
    ok &= setopt(easy, CURLOPT_WRITEDATA, &exchange) == CURLE_OK;
    return ok;
}

CURLcode CurlHttp::run(Handles& handles, const HttpRequest& request, bool tls, Exchange& exchange) {
    using Clock = std::chrono::steady_clock;
    const CurlApi& curl = handles.curl;
    const auto stallLimit = std::chrono::milliseconds(request.transferTimeoutMs);
    TransferClock clock(request, cancelled_);
    auto lastActivity = Clock::now();
    curl_off_t lastBytes = -1;
    for (;;) {
        int running = 0;
        if (curl.multi_perform(handles.multi, &running) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
        if (running == 0) break;

        curl_off_t sent = 0;
        curl_off_t received = 0;
        long headBytes = 0;
        curl.easy_getinfo(handles.easy, CURLINFO_SIZE_UPLOAD_T, &sent);
        curl.easy_getinfo(handles.easy, CURLINFO_SIZE_DOWNLOAD_T, &received);
        curl.easy_getinfo(handles.easy, CURLINFO_HEADER_SIZE, &headBytes);
        const curl_off_t moved = sent + received + headBytes;
        // The stop flags, the total deadline and the minimum rate: seen on every pass, so within
        // kPollMs whether or not bytes arrive.
        if (!clock.check(static_cast<std::uint64_t>(moved), exchange.failure)) {
            return CURLE_ABORTED_BY_CALLBACK;
        }

        // The stall clock runs only once the connection (with its TLS handshake) is up; before
        // that the connect time-out applies. Any byte sent or received restarts it.
        curl_off_t connectedAt = 0;
        curl.easy_getinfo(handles.easy, tls ? CURLINFO_APPCONNECT_TIME_T : CURLINFO_CONNECT_TIME_T,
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

        if (curl.multi_poll(handles.multi, nullptr, 0, kPollMs, nullptr) != CURLM_OK) {
            return CURLE_OUT_OF_MEMORY;
        }
    }
    CURLcode result = CURLE_OK;
    int queued = 0;
    while (CURLMsg* message = curl.multi_info_read(handles.multi, &queued)) {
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
    std::string unavailable;
    const CurlApi* curl = library_->load(unavailable);
    if (curl == nullptr) return httpFailure(std::move(unavailable));

    Handles handles(*curl);
    handles.easy = curl->easy_init();
    handles.multi = curl->multi_init();
    if (handles.easy == nullptr || handles.multi == nullptr) {
        return httpFailure(mappedError(CURLE_OUT_OF_MEMORY));
    }
    keepSocketsFromChildren();
    ReplyBody reply(sink, maxBytes, progress, cancelled_, request.onHead);
    Exchange exchange(reply);
    if (!setUp(handles, request, *url, exchange)) {
        return httpFailure(mappedError(CURLE_OUT_OF_MEMORY));
    }
    if (curl->multi_add_handle(handles.multi, handles.easy) != CURLM_OK) {
        return httpFailure(mappedError(CURLE_OUT_OF_MEMORY));
    }
    handles.added = true;

    CURLcode result;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        inProgress_.emplace_back(handles.multi, curl);
    }
    if (cancelled_.load()) {
        result = CURLE_ABORTED_BY_CALLBACK;
    } else {
        result = run(handles, request, url->scheme == "https", exchange);
    }
    {
        std::unique_lock<std::mutex> lock(mutex_);
        std::erase(inProgress_, std::pair<CURLM*, const CurlApi*>(handles.multi, curl));
    }

    // A callback's own reason wins over libcurl's code for the stop it caused.
    if (!exchange.failure.empty()) return httpFailure(exchange.failure);
    if (cancelled_.load()) return httpFailure(kHttpCancelled);
    if (result != CURLE_OK) return httpFailure(mappedError(result));

    std::string failure;
    if (!reply.begun()) {
        long status = 0;
        curl->easy_getinfo(handles.easy, CURLINFO_RESPONSE_CODE, &status);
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

std::unique_ptr<Http> makeCurlHttp(const std::string& userAgent, const std::string& libraryFile) {
    return std::make_unique<CurlHttp>(userAgent, std::make_shared<CurlLibrary>(libraryFile));
}

std::unique_ptr<Http> makeHttp(const std::string& userAgent) {
    return std::make_unique<CurlHttp>(userAgent, systemCurl());
}

}  // namespace launcher
