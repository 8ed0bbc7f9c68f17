// The HTTP(S) server: route wrapping, start-up of every part, listening and stopping.
#include "server.h"

#include <sodium.h>

#include <condition_variable>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

#include "base/files.h"
#include "crypto/encoding.h"
#include "keys.h"
#include "misbehaviour.h"
#include "releases.h"
#include "skins.h"
#include "store.h"

namespace launcher::service {

namespace {

constexpr std::size_t kMaxRequestBody = 4 << 20;  // bytes; skins are 32 KiB, the rest is small
// Connections served at once; one more waits for a free thread.
constexpr int kMaxConnections = 512;
// How long a connection may keep the server waiting for each part of a request (seconds).
constexpr time_t kReadTimeoutSeconds = 2;

// One thread per connection, so that slow or silent clients (and slow-reply rules, which hold
// their connection's thread) never hold up the others, as they did with a fixed pool of 16
// threads. shutdown() waits for the connections being served.
class ConnectionThreads : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override {
        std::unique_lock<std::mutex> lock(state_->mutex);
        state_->room.wait(lock, [this] { return state_->running < kMaxConnections; });
        ++state_->running;
        // The thread keeps the state alive: it may still be unlocking when shutdown() returns.
        std::thread([state = state_, fn = std::move(fn)] {
            fn();
            std::lock_guard<std::mutex> done(state->mutex);
            --state->running;
            state->room.notify_all();
        }).detach();
    }

    void shutdown() override {
        std::unique_lock<std::mutex> lock(state_->mutex);
        state_->room.wait(lock, [this] { return state_->running == 0; });
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable room;
        int running = 0;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

bool writeCertificate(const std::filesystem::path& path, const std::string& pem,
                      std::string& error) {
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    return writeFileAtomically(path, pem, error, FileAccess::ownerOnly);
}

}  // namespace

Service::Service() = default;
Service::~Service() = default;

void addRoute(httplib::Server& server, Service& service, const std::string& method,
              const std::string& pattern, Handler handler) {
    auto wrapped = [&service, handler](const httplib::Request& req, httplib::Response& res) {
        service.misbehaviour->record(req);
        RequestContext context;
        if (const auto rule = service.misbehaviour->take(req)) {
            if (service.misbehaviour->apply(*rule, req, res, context)) return;
        }
        handler(req, res, context);
        if (context.cutAfter >= 0) cutReplyShort(res, context.cutAfter);
    };
    if (method == "GET")
        server.Get(pattern, wrapped);
    else if (method == "POST")
        server.Post(pattern, wrapped);
    else if (method == "PUT")
        server.Put(pattern, wrapped);
    else if (method == "DELETE")
        server.Delete(pattern, wrapped);
}

AccountServer::AccountServer() = default;
AccountServer::~AccountServer() = default;

bool AccountServer::start(const ServiceOptions& options, std::string& error) {
    if (sodium_init() < 0) {
        error = "libsodium could not start";
        return false;
    }
    service_.options = options;
    std::filesystem::path stateFile;
    if (!options.stateDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.stateDir, ec);
        if (ec) {
            error = "could not make the state folder " + options.stateDir.string();
            return false;
        }
        stateFile = options.stateDir / "account-service-state.json";
    }
    service_.store = std::make_unique<Store>(stateFile, service_.options, service_.clock);
    std::string warning;
    if (!service_.store->load(warning, error)) return false;
    if (!warning.empty()) std::cerr << "account-service: " << warning << std::endl;

    service_.releases = std::make_unique<Releases>(options.releasesDir);
    std::string keyError;
    keyLoaded_ = service_.releases->loadKey(options.keyFile, keyError);
    if (!keyLoaded_ && !options.releasesDir.empty()) {
        error = "the release signing key can't be used: " + keyError;
        return false;
    }
    service_.misbehaviour = std::make_unique<Misbehaviour>();
    for (const std::string& text : options.rules) {
        std::string ruleError;
        if (!service_.misbehaviour->add(nlohmann::json::parse(text, nullptr, false), ruleError)) {
            error = "--misbehave " + text + ": " + ruleError;
            return false;
        }
    }
    service_.skins = std::make_unique<SkinCatalogue>();
    service_.certificateSigner = std::make_unique<Signer>();
    service_.adminToken = randomToken(24);

    if (options.https) {
        TlsIdentity identity;
        if (!makeTlsIdentity(identity, error)) return false;
        server_ = std::make_unique<httplib::SSLServer>(identity.certificate, identity.privateKey);
        certificatePem_ = identity.pem;
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    if (!server_->is_valid()) {
        error = "the server could not be set up";
        return false;
    }
    server_->new_task_queue = [] { return new ConnectionThreads(); };
    // The library's default sets SO_REUSEPORT, with which a second service (or anything else)
    // could listen on the same port and take some of the connections meant for this one. Only
    // SO_REUSEADDR: a port whose last connections are still closing can be used again, a port
    // someone listens on cannot.
    server_->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server_->set_read_timeout(kReadTimeoutSeconds, 0);
    server_->set_keep_alive_timeout(kReadTimeoutSeconds);
    server_->set_payload_max_length(kMaxRequestBody);
    addAdminRoutes(*server_, service_);
    addOAuthRoutes(*server_, service_);
    addWebRoutes(*server_, service_);
    addTokenRoutes(*server_, service_);
    addSkinRoutes(*server_, service_);
    addReleaseRoutes(*server_, service_);
    // Anything else: a JSON 404 (misbehaviour rules apply here too).
    for (const char* method : {"GET", "POST", "PUT", "DELETE"}) {
        addRoute(*server_, service_, method, ".*", [](const auto&, auto& res, auto&) {
            replyError(res, 404, "not_found", "There is nothing here.");
        });
    }

    // Only this computer can reach the service.
    port_ = options.port == 0
                ? server_->bind_to_any_port("127.0.0.1")
                : (server_->bind_to_port("127.0.0.1", options.port) ? options.port : -1);
    if (port_ <= 0) {
        error = "could not listen on 127.0.0.1" +
                (options.port ? ":" + std::to_string(options.port) : std::string());
        return false;
    }
    service_.baseUrl =
        std::string(options.https ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);

    if (options.https) {
        certificatePath_ = options.certOut;
        if (certificatePath_.empty() && !options.stateDir.empty()) {
            certificatePath_ = options.stateDir / "service-cert.pem";
        }
        if (certificatePath_.empty()) {
            certificatePath_ = std::filesystem::temp_directory_path() /
                               ("brickwald-account-service-" + std::to_string(port_) + ".pem");
        }
        if (!writeCertificate(certificatePath_, certificatePem_, error)) return false;
    }
    return true;
}

void AccountServer::printBanner(std::ostream& out) const {
    if (keyLoaded_) {
        const auto key = service_.releases->publicKey();
        out << "release key " << service_.releases->keyId() << " "
            << toHex(Bytes(key.data(), key.size())) << "\n";
    }
    if (!certificatePath_.empty()) out << "certificate " << certificatePath_.string() << "\n";
    out << "admin token " << service_.adminToken << "\n";
    out << "listening on " << service_.baseUrl << std::endl;
}

bool AccountServer::run() {
    return server_->listen_after_bind();
}

void AccountServer::stop() {
    if (service_.misbehaviour) service_.misbehaviour->stopDelays();
    if (server_) server_->stop();
}

}  // namespace launcher::service
