// The service over HTTPS with its self-signed certificate: the launcher trusts only the system's
// certificate store, so it refuses the connection with its TLS text.
#include <gtest/gtest.h>

#include "account/account_client.h"
#include "support/service_runner.h"
#include "support/temp_dir.h"

namespace launcher::testing {
namespace {

TEST(ServiceOverHttps, SelfSignedCertificateIsRefused) {
    TempDir dir;
    ServiceRunner service;
    ASSERT_TRUE(service.start({"--port", "0", "--state", (dir / "state").string(), "--https",
                               "--cert-out", (dir / "service-cert.pem").string()}));
    ASSERT_TRUE(service.baseUrl().starts_with("https://127.0.0.1:"));
    EXPECT_TRUE(std::filesystem::exists(dir / "service-cert.pem"));

    std::unique_ptr<Http> http = makeHttp("brickwald-launcher/test");
    const AccountClient api(*http, service.baseUrl());
    std::string body;
    const ApiError error = api.getUpdate("game", "linux-x64", "release", "", body);
    EXPECT_EQ(error.kind, ApiErrorKind::Unreachable);
    EXPECT_EQ(error.status, 0);
    EXPECT_EQ(error.message, kHttpTlsFailed);
    EXPECT_EQ(userMessage(error),
              "Can't reach the Brickwald servers: The secure connection failed (TLS certificate)");

    AccountTokens tokens;
    tokens.refreshToken = "anything";
    EXPECT_EQ(api.refreshTokens(tokens).kind, ApiErrorKind::Unreachable);
}

}  // namespace
}  // namespace launcher::testing
