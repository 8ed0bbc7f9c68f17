// The local stand-in for the account service and its web site: shared types and helpers.
//
// One `Service` object lives for the whole run. It owns the store (accounts, sessions, skins),
// the release catalogue, the misbehaviour rules and the keys; request handlers run on
// cpp-httplib's worker threads and reach everything through it. Every member that changes after
// start-up guards itself with its own mutex.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace launcher::service {

inline constexpr const char* kClientId = "brickwald-launcher";

struct ServiceOptions {
    int port = 0;                        // 0: any free port
    std::filesystem::path stateDir;      // empty: state only in memory
    std::filesystem::path releasesDir;   // empty: no releases
    std::filesystem::path publishedDir;  // a release tool's output, served as it is signed
    std::filesystem::path keyFile;       // release signing key
    bool https = false;
    std::filesystem::path certOut;        // where the self-signed certificate's PEM goes
    std::string autoApprove;              // account name that /oauth/authorize approves at once
    bool autoDeny = false;                // /oauth/authorize answers as if Deny was pressed
    int codeLifetime = 60;                // seconds an authorization code stays usable
    int tokenLifetime = 3600;             // seconds an access token stays usable
    int refreshLifetime = 30 * 86400;     // seconds a refresh token stays usable
    int certificateLifetime = 24 * 3600;  // seconds a player certificate is valid
    int maxCertificateFormat = 3;         // newest certificate format issued (1 to 3)
    std::vector<std::string> rules;       // misbehaviour rules given on the command line (JSON)
};

// Unix seconds as the service sees them: the system clock plus an offset that tests move
// forward through the admin interface to expire codes and tokens without waiting.
class Clock {
public:
    std::int64_t now() const;
    void advance(std::int64_t seconds) { offset_ += seconds; }
    std::int64_t offset() const { return offset_; }

private:
    std::atomic<std::int64_t> offset_{0};
};

// What a misbehaviour rule asks of the normal handler: send only this many body bytes, then
// drop the connection (-1: the whole body).
struct RequestContext {
    long long cutAfter = -1;
    long long rateBps = 0;  // build files at most this many bytes a second (0: freely)
};

using Handler = std::function<void(const httplib::Request&, httplib::Response&, RequestContext&)>;

class Store;
class Releases;
class Misbehaviour;
class SkinCatalogue;
class Signer;

struct Service {
    ServiceOptions options;
    Clock clock;
    std::string baseUrl;     // "http://127.0.0.1:PORT" (or https), no trailing "/"
    std::string adminToken;  // random, printed at start
    std::unique_ptr<Store> store;
    std::unique_ptr<Releases> releases;
    std::unique_ptr<Misbehaviour> misbehaviour;
    std::unique_ptr<SkinCatalogue> skins;
    std::unique_ptr<Signer> certificateSigner;  // the player certificates' key, made at start
    // Bytes of build and published files sent so far (GET /admin/files-sent), shared with the
    // replies that are still sending.
    std::shared_ptr<std::atomic<std::int64_t>> fileBytesSent =
        std::make_shared<std::atomic<std::int64_t>>(0);

    Service();
    ~Service();
};

// --- Route registration (server.cpp) -------------------------------------------------------------
// Registers `handler` for a method ("GET", "POST", "PUT", "DELETE") and a path pattern (a
// regular expression over the path, as cpp-httplib takes it), wrapped by the request log and
// the misbehaviour rules.
void addRoute(httplib::Server& server, Service& service, const std::string& method,
              const std::string& pattern, Handler handler);

// The parts register their routes.
void addOAuthRoutes(httplib::Server& server, Service& service);
void addWebRoutes(httplib::Server& server, Service& service);
void addTokenRoutes(httplib::Server& server, Service& service);
void addSkinRoutes(httplib::Server& server, Service& service);
void addReleaseRoutes(httplib::Server& server, Service& service);
void addAdminRoutes(httplib::Server& server, Service& service);

// --- Replies and small helpers (http_util.cpp)
// ----------------------------------------------------- A JSON reply with "Cache-Control:
// no-store".
void replyJson(httplib::Response& res, int status, const nlohmann::json& body);
// {"error": code, "message": message}; an empty message is left out.
void replyError(httplib::Response& res, int status, const std::string& code,
                const std::string& message = {});
// A small HTML page; `bodyHtml` is already escaped.
void replyPage(httplib::Response& res, int status, const std::string& title,
               const std::string& bodyHtml);
std::string htmlEscape(std::string_view text);
// Parses a JSON object body without exceptions; false when it is not an object.
bool readJsonObject(const httplib::Request& req, nlohmann::json& out);
// Parses an application/x-www-form-urlencoded body.
std::multimap<std::string, std::string> readForm(std::string_view body);
std::string formValue(const std::multimap<std::string, std::string>& form, const std::string& key);
// The bearer token of the Authorization header, empty when there is none.
std::string bearerToken(const httplib::Request& req);
// `bytes` random bytes as unpadded base64url: tokens, codes and ids.
std::string randomToken(std::size_t bytes);
// Lower-case hex SHA-256 of a secret: what the store keeps instead of tokens and codes.
std::string secretHash(std::string_view secret);
// Constant-time comparison of two texts.
bool sameSecret(std::string_view a, std::string_view b);
// "2024-05-01T12:00:00Z" for Unix seconds.
std::string isoTime(std::int64_t unixSeconds);
// True when every byte is an ASCII letter, digit or one of `extra`.
bool onlyChars(std::string_view text, std::string_view extra);
bool isLowerHex(std::string_view text, std::size_t length);
bool readWholeFile(const std::filesystem::path& path, std::size_t maximum, std::string& out);

}  // namespace launcher::service
