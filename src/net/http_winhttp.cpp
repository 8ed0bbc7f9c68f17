// WinHttp: the Http implementation on WinHTTP (Windows).
//
// Implemented:
// - one session, connection and request handle per exchange, synchronous calls; nothing is
//   reused between exchanges;
// - the system's automatic proxy settings (falling back to the default proxy configuration);
// - TLS 1.2 and 1.3 only (TLS 1.2 alone where the system does not offer 1.3), the system's
//   certificate checks;
// - no cookies, no automatic redirects;
// - the resolve/connect and send/receive time-outs of the request;
// - the request's total deadline, minimum rate per window and own stop flag: a watcher thread
//   looks at every exchange in progress every 100 ms and closes the request handle of one that
//   must end, which makes the call blocked on it return at once with that failure's text;
// - cancel(): the request handles in progress are closed, which makes the calls blocked on them
//   return at once.
// Left out: HTTP authentication, client certificates, connection reuse.
#include <windows.h>
#include <winhttp.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/http.h"
#include "net/http_reply.h"
#include "net/url.h"

// Older SDK headers lack these values.
#ifndef WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3
#define WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3 0x00002000
#endif
#ifndef WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY
#define WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY 4
#endif

namespace launcher {
namespace {

// WinHTTP's failure codes and the player's texts for them. Every code not listed becomes
// "Network error " followed by the code.
struct MappedError {
    DWORD code;
    const char* text;
};
constexpr MappedError kMappedErrors[] = {
    {ERROR_WINHTTP_TIMEOUT, kHttpTimedOut},                    // 12002
    {ERROR_WINHTTP_NAME_NOT_RESOLVED, kHttpNoServer},          // 12007
    {ERROR_WINHTTP_OPERATION_CANCELLED, kHttpCancelled},       // 12017
    {ERROR_WINHTTP_CANNOT_CONNECT, kHttpCannotConnect},        // 12029
    {ERROR_WINHTTP_CONNECTION_ERROR, kHttpConnectionLost},     // 12030
    {ERROR_WINHTTP_SECURE_CERT_DATE_INVALID, kHttpTlsFailed},  // 12037
    {ERROR_WINHTTP_SECURE_CERT_CN_INVALID, kHttpTlsFailed},    // 12038
    {ERROR_WINHTTP_SECURE_INVALID_CA, kHttpTlsFailed},         // 12045
    {ERROR_WINHTTP_SECURE_CERT_REV_FAILED, kHttpTlsFailed},    // 12057
    {ERROR_WINHTTP_SECURE_CHANNEL_ERROR, kHttpTlsFailed},      // 12157
    {ERROR_WINHTTP_SECURE_INVALID_CERT, kHttpTlsFailed},       // 12169
    {ERROR_WINHTTP_SECURE_CERT_REVOKED, kHttpTlsFailed},       // 12170
    {ERROR_WINHTTP_SECURE_FAILURE, kHttpTlsFailed},            // 12175
};

constexpr DWORD kReadBufferBytes = 65536;
// How often the watcher looks at the exchanges in progress.
constexpr auto kWatchInterval = std::chrono::milliseconds(100);

std::wstring toWide(const std::string& text) {
    if (text.empty()) return {};
    int count =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (count <= 0) return {};
    std::wstring out(static_cast<std::size_t>(count), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), count);
    return out;
}

std::string toNarrow(const std::wstring& text) {
    if (text.empty()) return {};
    int count = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                    0, nullptr, nullptr);
    if (count <= 0) return {};
    std::string out(static_cast<std::size_t>(count), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), count,
                        nullptr, nullptr);
    return out;
}

// A header of the reply as UTF-8; empty when it is absent.
std::string queryHeader(HINTERNET request, DWORD which) {
    DWORD size = 0;
    WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                        &size, WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    if (!WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                             WINHTTP_NO_HEADER_INDEX)) {
        return {};
    }
    value.resize(size / sizeof(wchar_t));
    return toNarrow(value);
}

// Closes the session and connection handles of one exchange. The request handle is closed by
// send() itself, since cancel() may already have closed it.
struct ExchangeHandles {
    HINTERNET session = nullptr;
    HINTERNET connection = nullptr;
    ~ExchangeHandles() {
        if (connection) WinHttpCloseHandle(connection);
        if (session) WinHttpCloseHandle(session);
    }
};

// One exchange in progress, as the watcher and cancel() see it. Lives on the stack of send();
// listed in WinHttp::inProgress_ while its request handle is open.
struct Watched {
    Watched(const HttpRequest& request, const std::atomic<bool>& cancelled)
        : clock(request, cancelled) {}
    HINTERNET request = nullptr;
    TransferClock clock;                  // used under WinHttp::mutex_ only
    std::atomic<std::uint64_t> moved{0};  // body bytes received so far
    bool closed = false;                  // the handle was closed by the watcher or cancel()
    std::string failure;                  // why it was closed
};

class WinHttp final : public Http {
public:
    explicit WinHttp(const std::string& userAgent);
    ~WinHttp() override;
    HttpResponse send(const HttpRequest& request, const SinkFn& sink, std::uint64_t maxBytes,
                      const ProgressFn& progress) override;
    bool available(std::string&) override { return true; }
    void cancel() override;

private:
    // The text for the failure of the WinHTTP call just made: the watcher's or cancel()'s reason
    // when they closed the handle, else the mapped error code.
    std::string mappedError(DWORD code) const;
    std::string failureOf(Watched& watched, DWORD code);
    HttpResponse exchange(Watched& watched, const HttpRequest& request, const SinkFn& sink,
                          std::uint64_t maxBytes, const ProgressFn& progress);
    // Takes the exchange out of the list; true when its handle is still open (neither the
    // watcher nor cancel() closed it), so the caller must close it.
    bool release(Watched& watched);
    // Closes the handle of a listed exchange and notes why. Under mutex_.
    void closeWatched(Watched& watched, std::string failure);
    void watch();

    std::mutex mutex_;
    std::vector<Watched*> inProgress_;  // guarded by mutex_
    std::condition_variable wake_;
    bool stopping_ = false;  // guarded by mutex_
    std::thread watcher_;
};

WinHttp::WinHttp(const std::string& userAgent) : Http(userAgent) {
    watcher_ = std::thread([this] { watch(); });
}

WinHttp::~WinHttp() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    watcher_.join();
}

void WinHttp::watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        // Asleep while no exchange runs; every kWatchInterval while one does.
        if (inProgress_.empty()) {
            wake_.wait(lock, [this] { return stopping_ || !inProgress_.empty(); });
        } else {
            wake_.wait_for(lock, kWatchInterval);
        }
        for (Watched* watched : inProgress_) {
            if (watched->closed) continue;
            std::string failure;
            if (!watched->clock.check(watched->moved.load(), failure)) {
                closeWatched(*watched, std::move(failure));
            }
        }
    }
}

void WinHttp::closeWatched(Watched& watched, std::string failure) {
    WinHttpCloseHandle(watched.request);
    watched.closed = true;
    watched.failure = std::move(failure);
}

std::string WinHttp::mappedError(DWORD code) const {
    if (cancelled_.load()) return kHttpCancelled;
    for (const MappedError& row : kMappedErrors) {
        if (row.code == code) return row.text;
    }
    return kHttpNetworkErrorPrefix + std::to_string(code);
}

std::string WinHttp::failureOf(Watched& watched, DWORD code) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (watched.closed) return watched.failure;
    }
    return mappedError(code);
}

void WinHttp::cancel() {
    cancelled_.store(true);
    std::lock_guard<std::mutex> lock(mutex_);
    for (Watched* watched : inProgress_) {
        if (!watched->closed) closeWatched(*watched, kHttpCancelled);
    }
}

bool WinHttp::release(Watched& watched) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase(inProgress_, &watched);
    return !watched.closed;
}

HttpResponse WinHttp::send(const HttpRequest& request, const SinkFn& sink, std::uint64_t maxBytes,
                           const ProgressFn& progress) {
    std::optional<ParsedUrl> url;
    if (std::string error; !checkRequest(request, cancelled_, url, error)) {
        return httpFailure(std::move(error));
    }
    if (request.body.size() > MAXDWORD) return httpFailure(mappedError(ERROR_INVALID_PARAMETER));

    ExchangeHandles handles;
    const std::wstring agent = toWide(userAgent());
    handles.session = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                  WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    if (!handles.session) {
        handles.session = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                      WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    }
    if (!handles.session) return httpFailure(mappedError(GetLastError()));

    DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
    if (!WinHttpSetOption(handles.session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols,
                          sizeof protocols)) {
        protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
        // Never fall back to the system's default set, which may hold older protocols.
        if (!WinHttpSetOption(handles.session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols,
                              sizeof protocols)) {
            return httpFailure(mappedError(GetLastError()));
        }
    }
    if (!WinHttpSetTimeouts(handles.session, request.connectTimeoutMs, request.connectTimeoutMs,
                            request.transferTimeoutMs, request.transferTimeoutMs)) {
        return httpFailure(mappedError(GetLastError()));
    }

    std::string host = url->host;
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    handles.connection = WinHttpConnect(handles.session, toWide(host).c_str(), url->port, 0);
    if (!handles.connection) return httpFailure(mappedError(GetLastError()));

    HINTERNET requestHandle = WinHttpOpenRequest(handles.connection, toWide(request.method).c_str(),
                                                 toWide(url->target).c_str(), nullptr,
                                                 WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                 url->scheme == "https" ? WINHTTP_FLAG_SECURE : 0);
    if (!requestHandle) return httpFailure(mappedError(GetLastError()));
    // The clocks start here; name resolution and connecting happen inside WinHttpSendRequest.
    Watched watched(request, cancelled_);
    watched.request = requestHandle;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        inProgress_.push_back(&watched);
    }
    wake_.notify_all();

    HttpResponse response = cancelled_.load()
                                ? httpFailure(kHttpCancelled)
                                : exchange(watched, request, sink, maxBytes, progress);
    if (release(watched)) WinHttpCloseHandle(requestHandle);
    return response;
}

HttpResponse WinHttp::exchange(Watched& watched, const HttpRequest& request, const SinkFn& sink,
                               std::uint64_t maxBytes, const ProgressFn& progress) {
    HINTERNET requestHandle = watched.request;
    DWORD features = WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_REDIRECTS;
    if (!WinHttpSetOption(requestHandle, WINHTTP_OPTION_DISABLE_FEATURE, &features,
                          sizeof features)) {
        return httpFailure(failureOf(watched, GetLastError()));
    }

    std::wstring headerBlock;
    for (const auto& [name, value] : request.headers) {
        headerBlock += toWide(name) + L": " + toWide(value) + L"\r\n";
    }
    const DWORD bodyLength = static_cast<DWORD>(request.body.size());
    LPVOID bodyData =
        request.body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(request.body.data());
    if (!WinHttpSendRequest(
            requestHandle,
            headerBlock.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headerBlock.c_str(),
            headerBlock.empty() ? 0 : static_cast<DWORD>(-1L), bodyData, bodyLength, bodyLength,
            0)) {
        return httpFailure(failureOf(watched, GetLastError()));
    }
    if (!WinHttpReceiveResponse(requestHandle, nullptr)) {
        return httpFailure(failureOf(watched, GetLastError()));
    }
    if (cancelled_.load()) return httpFailure(kHttpCancelled);

    DWORD status = 0;
    DWORD statusSize = sizeof status;
    if (!WinHttpQueryHeaders(requestHandle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize,
                             WINHTTP_NO_HEADER_INDEX)) {
        return httpFailure(failureOf(watched, GetLastError()));
    }
    HttpResponse head;
    head.location = queryHeader(requestHandle, WINHTTP_QUERY_LOCATION);
    head.contentType = queryHeader(requestHandle, WINHTTP_QUERY_CONTENT_TYPE);
    head.etag = queryHeader(requestHandle, WINHTTP_QUERY_ETAG);
    head.lastModified = queryHeader(requestHandle, WINHTTP_QUERY_LAST_MODIFIED);
    head.contentRange = queryHeader(requestHandle, WINHTTP_QUERY_CONTENT_RANGE);
    std::string contentLength = queryHeader(requestHandle, WINHTTP_QUERY_CONTENT_LENGTH);

    ReplyBody reply(sink, maxBytes, progress, cancelled_, request.onHead);
    std::string failure;
    if (!reply.begin(static_cast<std::int32_t>(status), contentLength, head, failure)) {
        return httpFailure(failure);
    }

    std::vector<char> buffer(kReadBufferBytes);
    for (;;) {
        if (cancelled_.load()) return httpFailure(kHttpCancelled);
        {
            // The watcher may have closed the handle between two reads.
            std::lock_guard<std::mutex> lock(mutex_);
            if (watched.closed) return httpFailure(watched.failure);
        }
        DWORD got = 0;
        if (!WinHttpReadData(requestHandle, buffer.data(), kReadBufferBytes, &got)) {
            return httpFailure(failureOf(watched, GetLastError()));
        }
        if (got == 0) break;
        if (!reply.add(buffer.data(), got, failure)) return httpFailure(failure);
        watched.moved.store(reply.received());
    }
    if (!reply.finish(failure)) return httpFailure(failure);

    HttpResponse response = std::move(head);
    response.status = reply.status();
    response.body = reply.takeBody();  // empty when the body was streamed
    return response;
}

}  // namespace

std::unique_ptr<Http> makeHttp(const std::string& userAgent) {
    return std::make_unique<WinHttp>(userAgent);
}

}  // namespace launcher
