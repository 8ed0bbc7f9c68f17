// Accounts, sign-in sessions, authorization codes and uploaded skins.
//
// The store keeps secrets only as digests: passwords as Argon2id strings, tokens and codes as
// SHA-256. With a state folder every change is written at once to one JSON file (atomically, owner
// only); without one the store lives in memory. Authorization codes live only in memory: they
// last a minute. All methods lock the store's mutex and may be called from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "service.h"

namespace launcher::service {

struct Account {
    std::string id;            // 32 lower-case hex digits (16 random bytes)
    std::string name;          // 3 to 16 ASCII letters, digits and "_"; unique ignoring case
    std::string email;         // may be empty
    std::string passwordHash;  // Argon2id string; empty: no password sign-in (auto-approve only)
    std::string birthDate;     // "YYYY-MM-DD", empty when not given
    bool banned = false;       // banned from multiplayer servers
    std::string skinId;        // empty: the default skin
    bool slim = false;
    std::string capeId;  // the worn cape, empty for none
    std::int64_t createdAt = 0;
};

struct AuthCode {
    std::string accountId;
    std::string redirectUri;
    std::string challenge;  // PKCE S256 challenge
    std::int64_t expiresAt = 0;
    bool used = false;
    std::string sessionId;  // the session its exchange started, to end it on reuse
};

struct TokenSet {
    std::string accessToken;
    std::string refreshToken;
    std::int64_t expiresIn = 0;
    Account account;
};

// The outcome of presenting a refresh token.
enum class RefreshOutcome { Ok, Unknown, Reused, Expired };

bool isValidAccountName(std::string_view name);

class Store {
public:
    // `stateFile` empty: nothing is written.
    Store(std::filesystem::path stateFile, const ServiceOptions& options, const Clock& clock);

    // Reads the state file when there is one. A file that does not read is moved aside to
    // ".damaged" (reported in `warning`) and the store starts empty.
    bool load(std::string& warning, std::string& error);

    // --- Accounts
    bool createAccount(const std::string& name, const std::string& email,
                       const std::string& password, const std::string& birthDate, Account& out,
                       std::string& error);
    std::optional<Account> accountById(const std::string& id) const;
    std::optional<Account> accountByName(const std::string& name) const;
    // The account when the password is right. `retryAfter` > 0: too many recent failures for
    // this name; the password was not checked.
    std::optional<Account> checkPassword(const std::string& name, const std::string& password,
                                         int& retryAfter);
    // Applies `change` to the account and saves; false when there is no such account.
    bool updateAccount(const std::string& id, const std::function<void(Account&)>& change);

    // --- Authorization codes and sessions
    std::string issueCode(const AuthCode& code);
    // Marks the code used and returns it as it was before (with `used` telling whether it had
    // been used already). Empty when unknown or expired.
    std::optional<AuthCode> takeCode(const std::string& code);
    void attachSessionToCode(const std::string& code, const std::string& sessionId);
    // Starts a session for the account; `sessionId` gets its id.
    bool startSession(const std::string& accountId, const std::string& device, TokenSet& out,
                      std::string& sessionId);
    // Rotates the refresh token. A refresh token that was already rotated away ends its whole
    // session (it may have been stolen).
    RefreshOutcome refresh(const std::string& refreshToken, TokenSet& out);
    void endSession(const std::string& sessionId);
    // Ends the sessions that hold this refresh token or this access token.
    void logout(const std::string& refreshToken, const std::string& accessToken);
    // The account of a live access token. `expired` is set when the token is known but too old.
    std::optional<Account> accountForAccessToken(const std::string& token, bool& expired) const;

    // --- Skin pictures, by id (shared by every account that wears the same pixels)
    void putSkinPicture(const std::string& id, const std::string& png);
    std::optional<std::string> skinPicture(const std::string& id) const;

private:
    struct AccessGrant {
        std::string hash;
        std::int64_t expiresAt = 0;
    };
    struct Session {
        std::string id;
        std::string accountId;
        std::string device;
        std::int64_t createdAt = 0;
        std::string refreshHash;
        std::int64_t refreshExpiresAt = 0;
        std::vector<std::string> usedRefreshHashes;  // rotated away, newest last
        std::vector<AccessGrant> access;
    };

    TokenSet issueTokensLocked(Session& session, const Account& account);
    const Account* findByNameLocked(const std::string& name) const;
    void saveLocked();
    nlohmann::json toJsonLocked() const;
    bool fromJson(const nlohmann::json& state, std::string& error);

    const std::filesystem::path stateFile_;
    const ServiceOptions& options_;
    const Clock& clock_;
    mutable std::mutex mutex_;
    std::map<std::string, Account> accounts_;  // by id
    std::map<std::string, Session> sessions_;  // by id
    std::map<std::string, AuthCode> codes_;    // by code digest
    std::map<std::string, std::string> skinPictures_;
    std::map<std::string, std::vector<std::int64_t>> passwordFailures_;  // by lower-case name
};

}  // namespace launcher::service
