// Runs the stand-in account service as a child process for a test, and small helpers to talk to
// it: the admin interface, PKCE values, and a whole browser sign-in without a browser.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "crypto/crypto.h"
#include "crypto/encoding.h"
#include "crypto/random.h"
#include "net/url.h"
#include "support/service_child.h"

namespace launcher::testing {

// The service child plus an httplib client for its admin interface.
class ServiceProcess : public ServiceChild {
public:
    httplib::Client client() const {
        httplib::Client c(baseUrl());
        c.set_read_timeout(20, 0);
        return c;
    }
    // An admin request; the reply's JSON (null when it failed).
    nlohmann::json admin(const std::string& method, const std::string& path,
                         const nlohmann::json& body = nullptr) const {
        auto c = client();
        httplib::Headers headers = {{"Authorization", "Bearer " + adminToken()}};
        httplib::Result r = method == "GET" ? c.Get(path.c_str(), headers)
                            : method == "DELETE"
                                ? c.Delete(path.c_str(), headers)
                                : c.Post(path.c_str(), headers, body.dump(), "application/json");
        if (!r || r->status != 200) return nullptr;
        return nlohmann::json::parse(r->body, nullptr, false);
    }
};

struct Pkce {
    std::string verifier;
    std::string challenge;
};

inline Pkce makePkce() {
    std::uint8_t bytes[32];
    secureRandom(bytes, sizeof bytes);
    Pkce pkce;
    pkce.verifier = base64UrlEncode(Bytes(bytes, sizeof bytes));
    const Sha256Digest digest = sha256(pkce.verifier);
    pkce.challenge = base64UrlEncode(Bytes(digest.data(), digest.size()));
    return pkce;
}

// One query parameter of a URL, percent-decoded ("" when absent).
inline std::string queryParam(const std::string& url, const std::string& name) {
    const std::size_t q = url.find('?');
    if (q == std::string::npos) return {};
    httplib::Params params;
    httplib::detail::parse_query_text(url.substr(q + 1), params);
    const auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

inline const char* kRedirectUri = "http://127.0.0.1:5555/callback";

// The authorization form's fields for a sign-in.
inline httplib::Params authorizeFields(const Pkce& pkce,
                                       const std::string& redirectUri = kRedirectUri) {
    return {{"response_type", "code"},         {"client_id", "brickwald-launcher"},
            {"redirect_uri", redirectUri},     {"code_challenge", pkce.challenge},
            {"code_challenge_method", "S256"}, {"state", "st4te"}};
}

// Posts the form as a browser would after "Allow" or "Deny"; the reply (a redirect on success).
inline httplib::Result submitAuthorize(const ServiceProcess& service, httplib::Params fields,
                                       const std::string& name, const std::string& password,
                                       const std::string& decision = "allow") {
    fields.emplace("name", name);
    fields.emplace("password", password);
    fields.emplace("decision", decision);
    return service.client().Post("/oauth/authorize", fields);
}

inline httplib::Result exchange(const ServiceProcess& service, const std::string& code,
                                const std::string& verifier,
                                const std::string& redirectUri = kRedirectUri) {
    const nlohmann::json body = {
        {"client_id", "brickwald-launcher"},  {"code", code},
        {"code_verifier", verifier},          {"device", "brickwald-launcher on test"},
        {"grant_type", "authorization_code"}, {"redirect_uri", redirectUri}};
    return service.client().Post("/v1/oauth/token", body.dump(), "application/json");
}

// A whole sign-in for an account made through the admin interface; the token reply.
inline nlohmann::json signIn(const ServiceProcess& service, const std::string& name,
                             const std::string& password = "correct horse") {
    service.admin("POST", "/admin/accounts",
                  {{"name", name}, {"password", password}, {"birth_date", "2001-02-03"}});
    const Pkce pkce = makePkce();
    const auto form = submitAuthorize(service, authorizeFields(pkce), name, password);
    if (!form || form->status != 303) return nullptr;
    const auto reply =
        exchange(service, queryParam(form->get_header_value("Location"), "code"), pkce.verifier);
    if (!reply || reply->status != 200) return nullptr;
    return nlohmann::json::parse(reply->body, nullptr, false);
}

inline httplib::Headers bearer(const std::string& token) {
    return {{"Authorization", "Bearer " + token}};
}

}  // namespace launcher::testing
