// A test signed in to the stand-in account service the way the launcher signs in (the browser
// road, with the service approving "Ada_Brick" at once), talking to it through the launcher's own
// Http and AccountClient: the one signed-in fixture of the tests of saved logins, sessions and
// certificates, and the admin requests they share.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "account/account_client.h"
#include "account/account_store.h"
#include "net/http.h"
#include "support/browser_sign_in.h"
#include "support/service_runner.h"
#include "support/temp_dir.h"

namespace launcher::testing {

class SignedInTest : public ::testing::Test {
protected:
    // Starts the service (on a free port, approving "Ada_Brick", with `extra` arguments) and signs
    // Ada_Brick in; a failure of either fails the test. Skips where the service cannot run.
    void signIn(const std::vector<std::string>& extra = {}) {
        BRICKWALD_SKIP_WITHOUT_SERVICE();
        std::vector<std::string> args = {"--port", "0", "--auto-approve", "Ada_Brick"};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(service.start(args));
        client = std::make_unique<AccountClient>(*http, service.baseUrl());
        const ApiError signedIn = signInThroughBrowser(*http, *client, tokens);
        ASSERT_EQ(signedIn.kind, ApiErrorKind::Ok) << userMessage(signedIn);
    }

    // Saves the login as the launcher does (the file and the box), then clears the service's
    // request log so that a test counts only its own requests.
    void saveLogin() {
        std::string error;
        ASSERT_TRUE(saveAccount(accountFile, tokens, error)) << error;
        box.write(tokens);
        clearRequests();
    }

    void clearRequests() {
        ASSERT_FALSE(service.admin(*http, "DELETE", "/admin/requests").is_null());
    }

    // The requests that reached the service since the log was last cleared: "METHOD path" each.
    std::vector<std::string> requests() const {
        std::vector<std::string> out;
        const nlohmann::json log = service.admin(*http, "GET", "/admin/requests");
        if (!log.is_object() || !log.contains("requests")) return out;
        for (const auto& item : log["requests"]) {
            out.push_back(item["method"].get<std::string>() + " " +
                          item["path"].get<std::string>());
        }
        return out;
    }
    int countOf(const std::string& request) const {
        int n = 0;
        for (const std::string& r : requests())
            n += r == request ? 1 : 0;
        return n;
    }

    // A misbehaviour rule for the running service.
    void misbehave(const nlohmann::json& rule) {
        ASSERT_FALSE(service.admin(*http, "POST", "/admin/misbehaviour", rule).is_null());
    }

    TempDir dir;
    ServiceRunner service;
    std::unique_ptr<Http> http = makeHttp("brickwald-launcher/test");
    std::unique_ptr<AccountClient> client;
    AccountTokens tokens;
    AccountBox box;
    std::filesystem::path accountFile = dir / "data" / "launcher_account.dat";
};

}  // namespace launcher::testing
