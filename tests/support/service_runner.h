// Runs the stand-in account service program as a child process on 127.0.0.1 and talks to its
// admin interface through the launcher's own Http client.
#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "crypto/encoding.h"
#include "net/http.h"
#include "release/release_entry.h"
#include "support/service_child.h"

namespace launcher::testing {

// The service child, talked to through the launcher's own Http client.
class ServiceRunner : public ServiceChild {
public:
    // The key the service signs release entries with, from "release key ID HEX".
    std::vector<TrustedKey> releaseKeys() const {
        std::vector<TrustedKey> keys;
        const std::string& text = releaseKey();
        const std::size_t space = text.find(' ');
        std::vector<std::uint8_t> key;
        if (space != std::string::npos && fromHex(text.substr(space + 1), 32, key)) {
            TrustedKey trusted;
            trusted.keyId = static_cast<std::uint8_t>(std::stoi(text.substr(0, space)));
            std::copy(key.begin(), key.end(), trusted.publicKey.begin());
            keys.push_back(trusted);
        }
        return keys;
    }

    // An admin request; the reply's JSON, or null when it was not a 200.
    nlohmann::json admin(Http& http, const std::string& method, const std::string& path,
                         const nlohmann::json& body = nullptr) const {
        HttpRequest request;
        request.method = method;
        request.url = baseUrl() + path;
        request.headers = {{"Authorization", "Bearer " + adminToken()}};
        if (!body.is_null()) {
            request.headers.emplace_back("Content-Type", "application/json");
            request.body = body.dump();
        }
        const HttpResponse response = http.fetch(request);
        if (response.status != 200) return nullptr;
        return nlohmann::json::parse(response.body, nullptr, false);
    }

    // Moves the service's clock forward.
    bool advanceClock(Http& http, std::int64_t seconds) const {
        return !admin(http, "POST", "/admin/clock", {{"advance", seconds}}).is_null();
    }
};

}  // namespace launcher::testing
