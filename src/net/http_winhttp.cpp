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
// - cancel(): the request handles in progress are closed, which makes the calls blocked on them
//   return at once.
// Left out: HTTP authentication, client certificates, connection reuse.
#include <windows.h>
#include <winhttp.h>

#include <mutex>
#include <optional>
#include <string>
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

class WinHttp final : public Http {
public:
    explicit WinHttp(const std::string& userAgent) : Http(userAgent) {}
    HttpResponse send(const HttpRequest& request, const SinkFn& sink, std::uint64_t maxBytes,
                      const ProgressFn& progress) override;
    std::string unavailableReason() override { return {}; }
    void cancel() override;

private:
    // The text for the failure of the WinHTTP call just made.
    std::string mappedError(DWORD code) const;
    HttpResponse exchange(HINTERNET requestHandle, const HttpRequest& request, const SinkFn& sink,
                          std::uint64_t maxBytes, const ProgressFn& progress);
    // Takes the handle out of the list; true when it was still there (cancel() had not closed
    // it), so the caller must close it.
    bool release(HINTERNET requestHandle);

    std::mutex mutex_;
    std::vector<HINTERNET> inProgress_;  // guarded by mutex_
};

std::string WinHttp::mappedError(DWORD code) const {
    if (cancelled_.load()) return kHttpCancelled;
    for (const MappedError& row : kMappedErrors) {
        if (row.code == code) return row.text;
    }
    return kHttpNetworkErrorPrefix + std::to_string(code);
}

void WinHttp::cancel() {
    cancelled_.store(true);
    std::lock_guard<std::mutex> lock(mutex_);
    for (HINTERNET handle : inProgress_)
        WinHttpCloseHandle(handle);
    inProgress_.clear();
}

bool WinHttp::release(HINTERNET requestHandle) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = inProgress_.begin(); it != inProgress_.end(); ++it) {
        if (*it == requestHandle) {
            inProgress_.erase(it);
            return true;
        }
    }
    return false;
}

HttpResponse WinHttp::send(const HttpRequest& request, const SinkFn& sink, std::uint64_t maxBytes,
                           const ProgressFn& progress) {
    std::optional<ParsedUrl> url;
    if (std::string error = checkRequest(request, cancelled_, url); !error.empty()) {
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
    {
        std::lock_guard<std::mutex> lock(mutex_);
        inProgress_.push_back(requestHandle);
    }

    HttpResponse response = cancelled_.load()
                                ? httpFailure(kHttpCancelled)
                                : exchange(requestHandle, request, sink, maxBytes, progress);
    if (release(requestHandle)) WinHttpCloseHandle(requestHandle);
    return response;
}

HttpResponse WinHttp::exchange(HINTERNET requestHandle, const HttpRequest& request,
                               const SinkFn& sink, std::uint64_t maxBytes,
                               const ProgressFn& progress) {
    DWORD features = WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_REDIRECTS;
    if (!WinHttpSetOption(requestHandle, WINHTTP_OPTION_DISABLE_FEATURE, &features,
                          sizeof features)) {
        return httpFailure(mappedError(GetLastError()));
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
        return httpFailure(mappedError(GetLastError()));
    }
    if (!WinHttpReceiveResponse(requestHandle, nullptr)) {
        return httpFailure(mappedError(GetLastError()));
    }
    if (cancelled_.load()) return httpFailure(kHttpCancelled);

    DWORD status = 0;
    DWORD statusSize = sizeof status;
    if (!WinHttpQueryHeaders(requestHandle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize,
                             WINHTTP_NO_HEADER_INDEX)) {
        return httpFailure(mappedError(GetLastError()));
    }
    std::string location = queryHeader(requestHandle, WINHTTP_QUERY_LOCATION);
    std::string contentType = queryHeader(requestHandle, WINHTTP_QUERY_CONTENT_TYPE);
    std::string contentLength = queryHeader(requestHandle, WINHTTP_QUERY_CONTENT_LENGTH);

    ReplyBody reply(sink, maxBytes, progress, cancelled_);
    std::string failure = reply.begin(static_cast<std::int32_t>(status), contentLength);
    if (!failure.empty()) return httpFailure(failure);

    std::vector<char> buffer(kReadBufferBytes);
    for (;;) {
        if (cancelled_.load()) return httpFailure(kHttpCancelled);
        DWORD got = 0;
        if (!WinHttpReadData(requestHandle, buffer.data(), kReadBufferBytes, &got)) {
            return httpFailure(mappedError(GetLastError()));
        }
        if (got == 0) break;
        failure = reply.add(buffer.data(), got);
        if (!failure.empty()) return httpFailure(failure);
    }
    failure = reply.finish();
    if (!failure.empty()) return httpFailure(failure);

    HttpResponse response;
    response.status = reply.status();
    response.body = reply.takeBody();  // empty when the body was streamed
    response.location = std::move(location);
    response.contentType = std::move(contentType);
    return response;
}

}  // namespace

std::unique_ptr<Http> makeHttp(const std::string& userAgent) {
    return std::make_unique<WinHttp>(userAgent);
}

}  // namespace launcher
