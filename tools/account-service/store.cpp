// The store: accounts, sessions, codes and skin pictures, with its JSON state file.
#include "store.h"

#include <sodium.h>

#include <algorithm>
#include <iostream>

#include "base/files.h"
#include "crypto/encoding.h"

namespace launcher::service {

namespace {

// Keeps accounts, sessions, sign-in codes and skin pictures in maps that share one mutex, and
// rewrites the whole JSON state file after a change to anything but codes and password failures. A
// sign-in goes from a password check to a code, which is taken once and exchanged for a session;
// that session then hands out token pairs, each refresh replacing the last. Secrets are looked up
// by digest, so a plain token or code leaves here only when it is issued. Methods ending in Locked
// expect the caller to hold the mutex, which is not recursive. Slow password hashing is done
// outside it. Loading fills the same maps from the file.
constexpr std::size_t kMaxUsedRefreshHashes = 50;  // older rotations are forgotten
constexpr int kPasswordFailureLimit = 5;           // failed passwords per name and window
constexpr std::int64_t kPasswordWindow = 300;      // seconds

// Changes only A to Z and leaves other bytes alone, so the result does not depend on the locale:
// "Alex_1" becomes "alex_1".
std::string lowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// PNG bytes are not valid UTF-8 text, so they cannot go into a JSON string as they are.
std::string base64Text(const std::string& bytes) {
    return base64Encode(asBytes(bytes));
}

}  // namespace

bool isValidAccountName(std::string_view name) {
    return name.size() >= 3 && name.size() <= 16 && onlyChars(name, "_");
}

Store::Store(std::filesystem::path stateFile, const ServiceOptions& options, const Clock& clock)
    : stateFile_(std::move(stateFile)), options_(options), clock_(clock) {}

// Checks the cheap rules first, then hashes, then takes the lock for the name check and the
// insertion. An empty password is accepted and leaves an empty hash, which checkPassword refuses.
// `out` is written only on success, `error` only on failure.
bool Store::createAccount(const std::string& name, const std::string& email,
                          const std::string& password, const std::string& birthDate, Account& out,
                          std::string& error) {
    if (!isValidAccountName(name)) {
        error = "A name is 3 to 16 letters, digits or underscores.";
        return false;
    }
    if (!password.empty() && (password.size() < 8 || password.size() > 128)) {
        error = "A password is 8 to 128 characters long.";
        return false;
    }
    if (email.size() > 254) {
        error = "That email address is too long.";
        return false;
    }
    std::string hash;
    if (!password.empty()) {
        // Hashed before taking the lock: Argon2id takes a good fraction of a second on purpose.
        char text[crypto_pwhash_STRBYTES];
        if (crypto_pwhash_str(text, password.data(), password.size(),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
            error = "The server ran out of memory. Try again.";
            return false;
        }
        hash = text;
    }
    std::lock_guard lock(mutex_);
    // The check and the insertion below share one lock, so two requests at once for "Alex" and
    // "ALEX" cannot both succeed.
    if (findByNameLocked(name)) {
        error = "That name is taken.";
        return false;
    }
    Account account;
    std::uint8_t idBytes[16];
    randombytes_buf(idBytes, sizeof idBytes);
    account.id = toHex(Bytes(idBytes, sizeof idBytes));
    account.name = name;
    account.email = email;
    account.passwordHash = hash;
    account.birthDate = birthDate;
    account.createdAt = clock_.now();
    accounts_[account.id] = account;
    saveLocked();
    out = account;
    return true;
}

// Scans every account, comparing lower-cased names, because the map is keyed by id. The pointer
// leads into accounts_, so use or copy it before the mutex is released.
const Account* Store::findByNameLocked(const std::string& name) const {
    const std::string wanted = lowerAscii(name);
    for (const auto& [id, account] : accounts_) {
        if (lowerAscii(account.name) == wanted) return &account;
    }
    return nullptr;
}

std::optional<Account> Store::accountById(const std::string& id) const {
    std::lock_guard lock(mutex_);
    const auto it = accounts_.find(id);
    if (it == accounts_.end()) return std::nullopt;
    return it->second;
}

std::optional<Account> Store::accountByName(const std::string& name) const {
    std::lock_guard lock(mutex_);
    const Account* account = findByNameLocked(name);
    if (!account) return std::nullopt;
    return *account;
}

// Works in three steps: under the lock it counts recent failures and copies the account, without
// the lock it verifies the hash, and under the lock again it records the outcome. The copy is
// needed because the stored account may change while the hash is computed. An empty result with
// `retryAfter` 0 means a wrong name or password; the two are not told apart.
std::optional<Account> Store::checkPassword(const std::string& name, const std::string& password,
                                            int& retryAfter) {
    retryAfter = 0;
    const std::string key = lowerAscii(name);
    std::optional<Account> account;
    {
        std::lock_guard lock(mutex_);
        // Failures are counted under the lower-case name, so "Alex" and "ALEX" share one limit.
        // Names without an account are counted too.
        auto& failures = passwordFailures_[key];
        const std::int64_t now = clock_.now();
        // A failure stops counting exactly 300 seconds after it happened: one at 1000 still counts
        // at 1299 and is dropped at 1300.
        std::erase_if(failures, [&](std::int64_t t) { return t + kPasswordWindow <= now; });
        if (static_cast<int>(failures.size()) >= kPasswordFailureLimit) {
            // New failures go at the back, so the front is the oldest and the first to lapse. With
            // failures at 1000, 1010, 1020, 1030 and 1040, a try at 1050 gets 1000 + 300 - 1050 =
            // 250 seconds.
            retryAfter = static_cast<int>(
                std::max<std::int64_t>(1, failures.front() + kPasswordWindow - now));
            return std::nullopt;
        }
        if (const Account* found = findByNameLocked(name)) account = *found;
    }
    // The order matters: a missing account must stop the test before its hash is read, and a
    // password over 128 bytes, which createAccount would never have accepted, is refused without
    // the cost of Argon2id. Each of these cases counts as a failure.
    const bool good = account && !account->passwordHash.empty() && password.size() <= 128 &&
                      crypto_pwhash_str_verify(account->passwordHash.c_str(), password.data(),
                                               password.size()) == 0;
    std::lock_guard lock(mutex_);
    if (!good) {
        passwordFailures_[key].push_back(clock_.now());
        return std::nullopt;
    }
    // A correct password clears the earlier failures, so the next mistake starts again from one.
    passwordFailures_.erase(key);
    return account;
}

// Runs `change` while the mutex is held, so it must not call back into the store, or the thread
// would lock the same mutex twice. It must also leave the id alone, since that is the map key. The
// file is saved whether or not anything was altered.
bool Store::updateAccount(const std::string& id, const std::function<void(Account&)>& change) {
    std::lock_guard lock(mutex_);
    const auto it = accounts_.find(id);
    if (it == accounts_.end()) return false;
    change(it->second);
    saveLocked();
    return true;
}

// Returns the plain code once and keeps only its digest as the key. The caller sets `expiresAt`.
// Old codes are cleared here and nowhere else: one that expires at 1000 is removed by the first
// call at 1601 or later.
std::string Store::issueCode(const AuthCode& code) {
    const std::string text = randomToken(32);
    std::lock_guard lock(mutex_);
    const std::int64_t now = clock_.now();
    // Codes stay a while after they expire or are used, so that a replay is recognised.
    std::erase_if(codes_, [&](const auto& item) { return item.second.expiresAt + 600 < now; });
    codes_[secretHash(text)] = code;
    return text;
}

std::optional<AuthCode> Store::takeCode(const std::string& code) {
    std::lock_guard lock(mutex_);
    const auto it = codes_.find(secretHash(code));
    if (it == codes_.end()) return std::nullopt;
    // The copy is taken before the mark is set, and both happen under one lock. Of two exchanges
    // racing with the same code, just one sees `used` false.
    AuthCode before = it->second;
    it->second.used = true;
    // Expiry matters only for a first use. A code used before is returned even when it is past its
    // time, so that the caller can notice the replay and end the session named in it.
    if (!before.used && before.expiresAt <= clock_.now()) return std::nullopt;
    return before;
}

// Meant for after startSession, when the session id is known. It takes the plain code, as takeCode
// does, and does nothing if the code has been cleared meanwhile.
void Store::attachSessionToCode(const std::string& code, const std::string& sessionId) {
    std::lock_guard lock(mutex_);
    const auto it = codes_.find(secretHash(code));
    if (it != codes_.end()) it->second.sessionId = sessionId;
}

// Serves both a new session and a refresh. It changes the session in memory and returns the plain
// tokens, but does not save: the caller must do that under the same lock.
TokenSet Store::issueTokensLocked(Session& session, const Account& account) {
    const std::int64_t now = clock_.now();
    TokenSet tokens;
    tokens.accessToken = randomToken(32);
    tokens.refreshToken = randomToken(32);
    tokens.expiresIn = options_.tokenLifetime;
    tokens.account = account;
    std::erase_if(session.access, [&](const AccessGrant& grant) { return grant.expiresAt <= now; });
    // Earlier access tokens stay good until they expire: a job may still be using one.
    session.access.push_back({secretHash(tokens.accessToken), now + options_.tokenLifetime});
    // A new session has no refresh digest yet, so nothing is recorded as used. On a refresh the
    // digest being replaced joins the list that refresh() searches for reuse.
    if (!session.refreshHash.empty()) session.usedRefreshHashes.push_back(session.refreshHash);
    // At the 51st entry the oldest one goes. A token that old is then reported as Unknown instead
    // of Reused, and its session lives on.
    if (session.usedRefreshHashes.size() > kMaxUsedRefreshHashes) {
        session.usedRefreshHashes.erase(session.usedRefreshHashes.begin());
    }
    session.refreshHash = secretHash(tokens.refreshToken);
    // The period starts again at each refresh, so a session in regular use does not run out.
    session.refreshExpiresAt = now + options_.refreshLifetime;
    return tokens;
}

bool Store::startSession(const std::string& accountId, const std::string& device, TokenSet& out,
                         std::string& sessionId) {
    std::lock_guard lock(mutex_);
    const auto account = accounts_.find(accountId);
    if (account == accounts_.end()) return false;
    Session session;
    session.id = randomToken(12);
    session.accountId = accountId;
    session.device = device;
    session.createdAt = clock_.now();
    out = issueTokensLocked(session, account->second);
    sessionId = session.id;
    // std::move is only a cast here: the fields move during the assignment, after session.id has
    // been copied as the map key. `sessionId` is read before this for the same reason, as the
    // local session must not be used afterwards.
    sessions_[session.id] = std::move(session);
    saveLocked();
    return true;
}

// Looks through the sessions for the digest, first among the used ones and then as the current
// one. Suppose token A was exchanged for B: presenting A again erases the session, so B and its
// access tokens stop working too.
RefreshOutcome Store::refresh(const std::string& refreshToken, TokenSet& out) {
    const std::string hash = secretHash(refreshToken);
    std::lock_guard lock(mutex_);
    for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
        Session& session = it->second;
        if (std::find(session.usedRefreshHashes.begin(), session.usedRefreshHashes.end(), hash) !=
            session.usedRefreshHashes.end()) {
            // Erasing makes both `it` and the `session` reference invalid, so the method has to
            // return without touching them or going on with the loop.
            sessions_.erase(it);
            saveLocked();
            return RefreshOutcome::Reused;
        }
        if (session.refreshHash != hash) continue;
        const auto account = accounts_.find(session.accountId);
        // A session whose account is gone is treated like an expired one and removed. A token is
        // already expired at the very second stored in refreshExpiresAt.
        if (session.refreshExpiresAt <= clock_.now() || account == accounts_.end()) {
            sessions_.erase(it);
            saveLocked();
            return RefreshOutcome::Expired;
        }
        out = issueTokensLocked(session, account->second);
        saveLocked();
        return RefreshOutcome::Ok;
    }
    return RefreshOutcome::Unknown;
}

void Store::endSession(const std::string& sessionId) {
    std::lock_guard lock(mutex_);
    if (sessions_.erase(sessionId) > 0) saveLocked();
}

void Store::logout(const std::string& refreshToken, const std::string& accessToken) {
    // A missing token keeps an empty digest, which the tests below skip. Otherwise it could match
    // a session that was loaded without a refresh digest, because fromJson reads an absent text as
    // empty.
    const std::string refreshHash = refreshToken.empty() ? "" : secretHash(refreshToken);
    const std::string accessHash = accessToken.empty() ? "" : secretHash(accessToken);
    std::lock_guard lock(mutex_);
    const std::size_t removed = std::erase_if(sessions_, [&](const auto& item) {
        const Session& session = item.second;
        if (!refreshHash.empty() && session.refreshHash == refreshHash) return true;
        // The grant's expiry is not looked at, so an access token that has run out still ends its
        // session while its digest is listed.
        return !accessHash.empty() &&
               std::any_of(session.access.begin(), session.access.end(),
                           [&](const AccessGrant& grant) { return grant.hash == accessHash; });
    });
    if (removed > 0) saveLocked();
}

// Searches the grants of every session for the token's digest. `expired` can be set only while the
// old grant is still listed; after the session's next refresh, issueTokensLocked has dropped it
// and the token is simply unknown. A ban is not checked here, so callers that care must look at
// the account.
std::optional<Account> Store::accountForAccessToken(const std::string& token, bool& expired) const {
    expired = false;
    if (token.empty()) return std::nullopt;
    const std::string hash = secretHash(token);
    std::lock_guard lock(mutex_);
    for (const auto& [id, session] : sessions_) {
        for (const AccessGrant& grant : session.access) {
            if (!sameSecret(grant.hash, hash)) continue;
            if (grant.expiresAt <= clock_.now()) {
                expired = true;
                return std::nullopt;
            }
            const auto account = accounts_.find(session.accountId);
            if (account == accounts_.end()) return std::nullopt;
            return account->second;
        }
    }
    return std::nullopt;
}

void Store::putSkinPicture(const std::string& id, const std::string& png) {
    std::lock_guard lock(mutex_);
    // The id names the pixels, so another PNG with the same picture adds nothing. The first file
    // stays and the state is not written again.
    if (skinPictures_.count(id)) return;
    skinPictures_[id] = png;
    saveLocked();
}

std::optional<std::string> Store::skinPicture(const std::string& id) const {
    std::lock_guard lock(mutex_);
    const auto it = skinPictures_.find(id);
    if (it == skinPictures_.end()) return std::nullopt;
    return it->second;
}

// --- The state file
// --------------------------------------------------------------------------------

nlohmann::json Store::toJsonLocked() const {
    nlohmann::json accounts = nlohmann::json::array();
    for (const auto& [id, a] : accounts_) {
        accounts.push_back({{"id", a.id},
                            {"name", a.name},
                            {"email", a.email},
                            {"password_hash", a.passwordHash},
                            {"birth_date", a.birthDate},
                            {"banned", a.banned},
                            {"skin_id", a.skinId},
                            {"slim", a.slim},
                            {"cape_id", a.capeId},
                            {"created_at", a.createdAt}});
    }
    nlohmann::json sessions = nlohmann::json::array();
    for (const auto& [id, s] : sessions_) {
        nlohmann::json access = nlohmann::json::array();
        for (const AccessGrant& grant : s.access) {
            access.push_back({{"hash", grant.hash}, {"expires_at", grant.expiresAt}});
        }
        sessions.push_back({{"id", s.id},
                            {"account_id", s.accountId},
                            {"device", s.device},
                            {"created_at", s.createdAt},
                            {"refresh_hash", s.refreshHash},
                            {"refresh_expires_at", s.refreshExpiresAt},
                            {"used_refresh_hashes", s.usedRefreshHashes},
                            {"access", access}});
    }
    nlohmann::json skins = nlohmann::json::object();
    for (const auto& [id, png] : skinPictures_)
        skins[id] = base64Text(png);
    return {{"format", 1}, {"accounts", accounts}, {"sessions", sessions}, {"skins", skins}};
}

// Writes the full state each time. If that fails, the change stays in memory and the next save
// includes it again; the caller is not told.
void Store::saveLocked() {
    if (stateFile_.empty()) return;
    std::string error;
    if (!writeFileAtomically(
            stateFile_,
            toJsonLocked().dump(1, ' ', false, nlohmann::json::error_handler_t::replace), error,
            FileAccess::ownerOnly)) {
        std::cerr << "account-service: could not save the state: " << error << std::endl;
    }
}

// Refuses the file only when its outer shape is wrong; a single bad entry is skipped and the rest
// is kept. The caller holds the mutex.
bool Store::fromJson(const nlohmann::json& state, std::string& error) {
    if (!state.is_object() || state.value("format", 0) != 1) {
        error = "not a state file of this service";
        return false;
    }
    // json::value() throws on a wrong type; the checks below keep every read to the right type.
    auto text = [](const nlohmann::json& o, const char* key) {
        const auto it = o.find(key);
        return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    auto number = [](const nlohmann::json& o, const char* key) {
        const auto it = o.find(key);
        return it != o.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
    };
    auto flag = [](const nlohmann::json& o, const char* key) {
        const auto it = o.find(key);
        return it != o.end() && it->is_boolean() && it->get<bool>();
    };
    const auto accounts = state.find("accounts");
    const auto sessions = state.find("sessions");
    const auto skins = state.find("skins");
    if (accounts == state.end() || !accounts->is_array() || sessions == state.end() ||
        !sessions->is_array() || skins == state.end() || !skins->is_object()) {
        error = "the state file lacks accounts, sessions or skins";
        return false;
    }
    for (const auto& a : *accounts) {
        if (!a.is_object()) continue;
        // The values are matched to the fields by position. Reordering the fields of Account
        // without changing this list could swap two strings with no compile error.
        Account account{text(a, "id"),         text(a, "name"),
                        text(a, "email"),      text(a, "password_hash"),
                        text(a, "birth_date"), flag(a, "banned"),
                        text(a, "skin_id"),    flag(a, "slim"),
                        text(a, "cape_id"),    number(a, "created_at")};
        if (isLowerHex(account.id, 32) && isValidAccountName(account.name)) {
            accounts_[account.id] = account;
        }
    }
    for (const auto& s : *sessions) {
        if (!s.is_object()) continue;
        Session session;
        session.id = text(s, "id");
        session.accountId = text(s, "account_id");
        session.device = text(s, "device");
        session.createdAt = number(s, "created_at");
        session.refreshHash = text(s, "refresh_hash");
        session.refreshExpiresAt = number(s, "refresh_expires_at");
        if (const auto used = s.find("used_refresh_hashes"); used != s.end() && used->is_array()) {
            for (const auto& h : *used) {
                if (h.is_string()) session.usedRefreshHashes.push_back(h.get<std::string>());
            }
        }
        if (const auto access = s.find("access"); access != s.end() && access->is_array()) {
            for (const auto& g : *access) {
                if (g.is_object())
                    session.access.push_back({text(g, "hash"), number(g, "expires_at")});
            }
        }
        // Accounts have to be read before sessions, because a session whose account was not
        // accepted is dropped here.
        if (!session.id.empty() && accounts_.count(session.accountId)) {
            sessions_[session.id] = std::move(session);
        }
    }
    for (const auto& [id, value] : skins->items()) {
        std::vector<std::uint8_t> png;
        // A skin id is 64 hex digits, which is the 32 bytes a player certificate has room for.
        if (value.is_string() && isLowerHex(id, 64) &&
            base64Decode(value.get<std::string>(), png)) {
            skinPictures_[id] = std::string(png.begin(), png.end());
        }
    }
    return true;
}

// No state file, or none yet, is a normal start with an empty store. A file that cannot be read
// makes the start fail and stays where it is; only one with unusable content is moved aside.
bool Store::load(std::string& warning, std::string& error) {
    if (stateFile_.empty()) return true;
    std::error_code ec;
    if (!std::filesystem::exists(stateFile_, ec)) return true;
    std::string text;
    if (!readWholeFile(stateFile_, 256u << 20, text)) {
        error = "could not read " + stateFile_.string();
        return false;
    }
    // With exceptions turned off, a syntax error gives a discarded value. That is not an object,
    // so fromJson refuses it and both kinds of damage take the same path.
    const nlohmann::json state = nlohmann::json::parse(text, nullptr, false);
    std::string problem;
    std::lock_guard lock(mutex_);
    if (fromJson(state, problem)) return true;
    accounts_.clear();
    sessions_.clear();
    skinPictures_.clear();
    const std::filesystem::path aside = stateFile_.string() + ".damaged";
    std::filesystem::rename(stateFile_, aside, ec);
    // Going on with the damaged file still in place would let the next save overwrite it, so this
    // ends the start instead.
    if (ec) {
        error = stateFile_.string() + " is damaged (" + problem + ") and could not be moved aside";
        return false;
    }
    warning = stateFile_.string() + " was damaged (" + problem + "); moved to " + aside.string() +
              " and starting empty";
    return true;
}

}  // namespace launcher::service
