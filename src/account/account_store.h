// The saved login: "launcher_account.dat" in the data folder, a "LACC" record file that holds the
// refresh token, the account's name and its id (never the access token, which lives in memory
// only). The file holds a long-lived secret, so it is written readable by its owner only.
//
// Beside it, the older text form "launcher_account.txt" is read when the record file is missing
// or damaged, and never written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "account/account_box.h"
#include "account/account_client.h"
#include "account/account_tokens.h"

namespace launcher {

inline constexpr const char* kAccountKind = "LACC";
// The most of the older text form that is read.
inline constexpr std::size_t kAccountTextMaxBytes = 65536;
// An access token with this many seconds or fewer left is refreshed before use.
inline constexpr std::int64_t kAccessTokenMarginSeconds = 120;

struct LoadedAccount {
    bool found = false;    // a login with a refresh token was found
    AccountTokens tokens;  // empty access token and expiry 0
    std::string message;   // for the log (an error); empty when there is nothing to report
};

// Reads the saved login. A damaged record file is moved aside (path + ".damaged") and said so in
// `message`; the text form is then read instead.
LoadedAccount loadAccount(const std::filesystem::path& path);

// Writes the refresh token, name and id, replacing the file atomically. False when it could not
// be written (the login then lasts for this run only), with the reason in `error`.
[[nodiscard]] bool saveAccount(const std::filesystem::path& path, const AccountTokens& tokens,
                               std::string& error);

// The log line for a login that could not be saved: "Could not save the login to PATH: WHY (it
// lasts for this run only)".
std::string unsavedLoginText(const std::filesystem::path& path, const std::string& why);

// Deletes the record file, the text form and the damaged copy; errors are ignored.
void forgetAccount(const std::filesystem::path& path);

// The text form's path: the record file's with its extension replaced by ".txt".
std::filesystem::path accountTextPath(const std::filesystem::path& path);

// Refreshes the login in the box, one refresh at a time (a second caller gets the running one's
// result). Ok: the new record goes into the box and the file (a failed write is in the result's
// `saved` and `saveError`); LoginExpired: the box is emptied
// and the files deleted; anything else leaves both. When the box was changed by a sign-in or a
// logout while the request was out, the answer is dropped and the result is `superseded`. An
// empty refresh token gives LoginExpired without a request. Blocks: worker threads only.
RefreshResult refreshLogin(AccountBox& box, const AccountClient& client,
                           const std::filesystem::path& path);

// The record to send: the box's own when its access token has more than two minutes left, else
// a refreshed one (refreshLogin). An empty login gives LoginExpired. `now` in Unix seconds.
RefreshResult freshAccessToken(AccountBox& box, const AccountClient& client,
                               const std::filesystem::path& path, std::int64_t now);
RefreshResult freshAccessToken(AccountBox& box, const AccountClient& client,
                               const std::filesystem::path& path);

}  // namespace launcher
