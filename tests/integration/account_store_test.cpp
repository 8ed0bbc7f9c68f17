// The saved login against the real stand-in service: when an access token is refreshed before
// use, the file a refresh rewrites (and its owner-only permissions), a refused login, and two
// refreshes at once that must not spend the rotating refresh token twice.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "account/account_store.h"
#include "support/signed_in.h"

namespace launcher::testing {
namespace {

namespace fs = std::filesystem;

std::int64_t unixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A login made through the service's sign-in, saved and in the box.
class SavedLogin : public SignedInTest {
protected:
    void SetUp() override {
        signIn();
        saveLogin();
    }

    // How many refresh requests reached the service since SetUp.
    int refreshCalls() const { return countOf("POST /v1/auth/refresh"); }

    // Waits until the service has received `count` refresh requests (it logs a request before
    // any delay it was told to add), so that a second caller starts while the first is out.
    bool waitForRefreshCalls(int count) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (refreshCalls() < count) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    void expiresIn(std::int64_t seconds) {
        AccountTokens t = box.read();
        t.expiresAt = unixNow() + seconds;
        box.write(t);
    }
};

TEST_F(SavedLogin, RefreshedWhenTwoMinutesOrLessAreLeftAndTheFileStaysOwnerOnly) {
    EXPECT_EQ(fileMode(accountFile), 0600u);

    // 200 s left: used as it is.
    expiresIn(200);
    RefreshResult used = freshAccessToken(box, *client, accountFile);
    ASSERT_EQ(used.error.kind, ApiErrorKind::Ok);
    EXPECT_EQ(used.tokens.accessToken, tokens.accessToken);
    EXPECT_EQ(refreshCalls(), 0);

    // 100 s left: refreshed first. The file, loosened meanwhile, is replaced by an owner-only one
    // that holds the rotated refresh token.
    ASSERT_EQ(::chmod(accountFile.c_str(), 0644), 0);
    expiresIn(100);
    RefreshResult refreshed = freshAccessToken(box, *client, accountFile);
    ASSERT_EQ(refreshed.error.kind, ApiErrorKind::Ok) << userMessage(refreshed.error);
    EXPECT_FALSE(refreshed.superseded);
    EXPECT_EQ(refreshCalls(), 1);
    EXPECT_NE(refreshed.tokens.accessToken, tokens.accessToken);
    EXPECT_NE(refreshed.tokens.refreshToken, tokens.refreshToken);
    EXPECT_GT(refreshed.tokens.expiresAt, unixNow() + 3000);
    EXPECT_EQ(box.read().refreshToken, refreshed.tokens.refreshToken);
    EXPECT_EQ(fileMode(accountFile), 0600u);
    EXPECT_FALSE(fs::exists(dir / "data" / "launcher_account.dat.tmp"));
    const LoadedAccount reloaded = loadAccount(accountFile);
    ASSERT_TRUE(reloaded.found);
    EXPECT_EQ(reloaded.tokens.refreshToken, refreshed.tokens.refreshToken);
    EXPECT_EQ(reloaded.tokens.accountName, "Ada_Brick");
    EXPECT_EQ(reloaded.tokens.accountId, tokens.accountId);
}

TEST_F(SavedLogin, RefusedLoginEmptiesTheBoxAndDeletesTheFiles) {
    testing::writeFile(dir / "data" / "launcher_account.txt", "refreshToken:old\n");
    misbehave({{"path", "/v1/auth/refresh"},
               {"status", 400},
               {"body", {{"error", "invalid_grant"}}},
               {"times", 1}});
    const RefreshResult refused = refreshLogin(box, *client, accountFile);
    EXPECT_EQ(refused.error.kind, ApiErrorKind::LoginExpired);
    EXPECT_EQ(userMessage(refused.error), "Your login has expired. Please log in again.");
    EXPECT_TRUE(box.read().refreshToken.empty());
    EXPECT_FALSE(fs::exists(accountFile));
    EXPECT_FALSE(fs::exists(dir / "data" / "launcher_account.txt"));
}

TEST_F(SavedLogin, UnansweredRefreshKeepsBoxAndFile) {
    misbehave({{"path", "/v1/auth/refresh"},
               {"status", 200},
               {"body", {{"access_token", "x"}}},
               {"cut_after", 0},
               {"times", 1}});
    const RefreshResult result = refreshLogin(box, *client, accountFile);
    EXPECT_EQ(result.error.kind, ApiErrorKind::Unreachable);
    EXPECT_EQ(box.read().refreshToken, tokens.refreshToken);
    ASSERT_TRUE(loadAccount(accountFile).found);
    EXPECT_EQ(loadAccount(accountFile).tokens.refreshToken, tokens.refreshToken);
}

TEST_F(SavedLogin, TwoRefreshesStartedTogetherMakeOneCall) {
    // The service holds the refresh back, so that the second caller comes while it is out.
    misbehave({{"path", "/v1/auth/refresh"}, {"delay_ms", 1500}, {"times", 1}});
    expiresIn(30);
    RefreshResult first, second;
    std::thread a([&] { first = freshAccessToken(box, *client, accountFile); });
    EXPECT_TRUE(waitForRefreshCalls(1));
    std::thread b([&] { second = freshAccessToken(box, *client, accountFile); });
    a.join();
    b.join();
    ASSERT_EQ(first.error.kind, ApiErrorKind::Ok) << userMessage(first.error);
    ASSERT_EQ(second.error.kind, ApiErrorKind::Ok) << userMessage(second.error);
    EXPECT_EQ(refreshCalls(), 1);
    EXPECT_EQ(first.tokens.refreshToken, second.tokens.refreshToken);
    EXPECT_EQ(first.tokens.accessToken, second.tokens.accessToken);
    EXPECT_EQ(box.read().refreshToken, first.tokens.refreshToken);
    EXPECT_EQ(loadAccount(accountFile).tokens.refreshToken, first.tokens.refreshToken);

    // The login still works: the next refresh sends the token the shared one brought back.
    const RefreshResult next = refreshLogin(box, *client, accountFile);
    EXPECT_EQ(next.error.kind, ApiErrorKind::Ok) << userMessage(next.error);
}

TEST_F(SavedLogin, SignInWhileARefreshIsOutKeepsTheNewLogin) {
    misbehave({{"path", "/v1/auth/refresh"}, {"delay_ms", 1500}, {"times", 1}});
    RefreshResult result;
    std::thread refresher([&] { result = refreshLogin(box, *client, accountFile); });
    EXPECT_TRUE(waitForRefreshCalls(1));
    AccountTokens newer;
    ASSERT_EQ(signInThroughBrowser(*http, *client, newer).kind, ApiErrorKind::Ok);
    box.change(newer, [&](const AccountTokens& t) {
        std::string error;
        EXPECT_TRUE(saveAccount(accountFile, t, error)) << error;
    });
    refresher.join();
    EXPECT_EQ(result.error.kind, ApiErrorKind::Ok);
    EXPECT_TRUE(result.superseded);
    EXPECT_EQ(box.read().refreshToken, newer.refreshToken);
    EXPECT_EQ(loadAccount(accountFile).tokens.refreshToken, newer.refreshToken);
}

}  // namespace
}  // namespace launcher::testing
