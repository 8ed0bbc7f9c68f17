// The stand-in account service for tests of the launcher with a saved login: the service in a
// temporary folder, a login it issued saved where the launcher reads it (as an earlier run would
// have left it), its misbehaviour rules and its request log.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "account/account_store.h"
#include "base/files.h"
#include "support/service_process.h"
#include "support/temp_dir.h"

namespace launcher::testing {

class ServiceLoginTest : public ::testing::Test {
protected:
    void serve(const std::vector<std::string>& extra = {}) {
        ASSERT_FALSE(dir.path().empty());
        ASSERT_TRUE(service.start(extra));
    }

    // Saves a login the service issued to `name`, as an earlier run of the launcher would have.
    AccountTokens saveServiceLogin(const std::string& name = "Ada_Brick") {
        const nlohmann::json reply = signIn(service, name);
        EXPECT_TRUE(reply.is_object());
        if (!reply.is_object()) return {};
        AccountTokens tokens{"", reply.value("refresh_token", ""), reply["account"].value("id", ""),
                             name, 0};
        std::string error;
        EXPECT_TRUE(saveAccount(accountFile(), tokens, error)) << error;
        return tokens;
    }

    // A misbehaviour rule for the running service.
    void misbehave(const nlohmann::json& rule) {
        ASSERT_FALSE(service.admin("POST", "/admin/misbehaviour", rule).is_null());
    }

    int requestsTo(const std::string& path) const {
        // Kept in a variable: a range-for over a member of the temporary reply would read it
        // after it is gone.
        const nlohmann::json log = service.admin("GET", "/admin/requests");
        int count = 0;
        for (const auto& item : log["requests"]) {
            if (item["path"] == path) ++count;
        }
        return count;
    }

    std::filesystem::path accountFile() const { return dir / "data" / kAccountFileName; }

    TempDir dir;
    ServiceProcess service;
};

}  // namespace launcher::testing
