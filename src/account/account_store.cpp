#include "account/account_store.h"

#include <chrono>
#include <string_view>
#include <system_error>

#include "base/files.h"
#include "base/record_file.h"
#include "base/text.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kTagRefreshToken = 1;
constexpr std::uint32_t kTagName = 2;
constexpr std::uint32_t kTagId = 3;

LoadedAccount loginOf(std::string refreshToken, std::string name, std::string id) {
    LoadedAccount loaded;
    loaded.found = !refreshToken.empty();
    if (loaded.found)
        loaded.tokens = {{}, std::move(refreshToken), std::move(id), std::move(name), 0};
    return loaded;
}

// The older text form: keys "refreshToken", "name" and "id"; later lines win, other keys are
// skipped.
LoadedAccount readTextForm(std::string_view text) {
    std::string refreshToken, name, id;
    forEachKeyValueLine(text, [&](std::string_view key, std::string_view value) {
        if (key == "refreshToken") {
            refreshToken = value;
        } else if (key == "name") {
            name = value;
        } else if (key == "id") {
            id = value;
        }
    });
    return loginOf(std::move(refreshToken), std::move(name), std::move(id));
}

std::int64_t unixSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

fs::path accountTextPath(const fs::path& path) {
    fs::path text = path;
    text.replace_extension(".txt");
    return text;
}

LoadedAccount loadAccount(const fs::path& path) {
    std::error_code ec;
    const fs::path textPath = accountTextPath(path);
    std::string message;
    // Anything at the name counts, a link or pipe too: readRecordFile refuses those, and they
    // are moved aside like a damaged file.
    if (fs::exists(fs::symlink_status(path, ec))) {
        RecordData data;
        // Why the file is refused goes unsaid: the message says it is damaged and kept aside.
        std::string unread;
        if (readRecordFile(path, kAccountKind, data, unread)) {
            return loginOf(recordText(data, kTagRefreshToken), recordText(data, kTagName),
                           recordText(data, kTagId));
        }
        fs::path aside;
        std::string why;
        const std::string kept = moveAside(path, aside, why) ? "kept as " + toUtf8(aside.filename())
                                                             : "could not be moved aside: " + why;
        const std::string next = fs::exists(textPath, ec) ? "reading " + toUtf8(textPath.filename())
                                                          : std::string("logged out");
        message = toUtf8(path) + " is damaged (" + kept + "): " + next;
    }
    std::string text;
    std::string unread;  // a missing text form is the usual case, not a failure to report
    LoadedAccount loaded;
    if (readFileLimited(textPath, kAccountTextMaxBytes, text, unread)) loaded = readTextForm(text);
    loaded.message = std::move(message);
    return loaded;
}

bool saveAccount(const fs::path& path, const AccountTokens& tokens, std::string& error) {
    RecordWriter writer;
    writer.addText(kTagRefreshToken, tokens.refreshToken);
    writer.addText(kTagName, tokens.accountName);
    writer.addText(kTagId, tokens.accountId);
    return writeRecordFile(path, kAccountKind, writer.payload(), error, FileAccess::ownerOnly);
}

std::string unsavedLoginText(const fs::path& path, const std::string& why) {
    return "Could not save the login to " + toUtf8(path) + ": " + why +
           " (it lasts for this run only)";
}

void forgetAccount(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
    fs::remove(accountTextPath(path), ec);
    fs::path damaged = path;
    damaged += ".damaged";
    fs::remove(damaged, ec);
}

RefreshResult refreshLogin(AccountBox& box, const AccountClient& client, const fs::path& path) {
    return box.refreshOnce([&] {
        // The record is taken inside the single refresh, so a refresh that follows another one
        // sends the token that one brought back.
        RefreshResult result;
        AccountTokens tokens = box.read();
        if (tokens.refreshToken.empty()) {
            result.error.kind = ApiErrorKind::LoginExpired;
            return result;
        }
        const std::string sent = tokens.refreshToken;
        result.error = client.refreshTokens(tokens);
        if (result.error.kind == ApiErrorKind::Ok) {
            result.tokens = tokens;
            result.superseded = !box.change(
                tokens,
                [&](const AccountTokens& t) {
                    result.saved = saveAccount(path, t, result.saveError);
                },
                &sent);
        } else if (result.error.kind == ApiErrorKind::LoginExpired) {
            result.superseded = !box.change(
                {}, [&](const AccountTokens&) { forgetAccount(path); }, &sent);
        }
        return result;
    });
}

namespace {

RefreshResult freshRecord(AccountBox& box, const AccountClient& client, const fs::path& path,
                          std::int64_t now, int attempts) {
    RefreshResult result;
    const AccountTokens tokens = box.read();
    if (tokens.refreshToken.empty()) {
        result.error.kind = ApiErrorKind::LoginExpired;
        return result;
    }
    if (!tokens.accessToken.empty() && tokens.expiresAt > now + kAccessTokenMarginSeconds) {
        result.tokens = tokens;
        return result;
    }
    result = refreshLogin(box, client, path);
    // A refresh of a login that a sign-in replaced meanwhile: the new login is the one to use.
    if (result.superseded && attempts > 1) {
        return freshRecord(box, client, path, now, attempts - 1);
    }
    return result;
}

}  // namespace

RefreshResult freshAccessToken(AccountBox& box, const AccountClient& client, const fs::path& path,
                               std::int64_t now) {
    return freshRecord(box, client, path, now, 2);
}

RefreshResult freshAccessToken(AccountBox& box, const AccountClient& client, const fs::path& path) {
    return freshAccessToken(box, client, path, unixSeconds());
}

}  // namespace launcher
