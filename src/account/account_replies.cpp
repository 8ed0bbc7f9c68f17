/*
 * Checks the JSON bodies of successful account replies and copies them into the launcher's own
 * types. Each reader parses with parseObject, looks fields up with member and tests their type and
 * length before use. Results are gathered in locals and assigned to the outputs at the end, so a
 * refused reply leaves the caller's values as they were. The AccountClient methods depend on that,
 * above all the refresh, whose output also holds the token it sent.
 */
#include "account/account_replies.h"

#include "base/text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "account/certificate.h"

namespace launcher {
namespace {

using Json = nlohmann::json;

// Limits on what the service may send.
constexpr std::size_t kTokenMaxBytes = 4095;
constexpr std::size_t kAccountNameMaxBytes = 4095;  // as received
constexpr std::size_t kAccountNameKeptBytes = 32;   // after cleaning
// The lifetime limits are doubles because expires_in is read and clamped as one before it becomes
// an integer.
constexpr double kExpiresInDefault = 3600;
constexpr double kExpiresInMin = 30;
constexpr double kExpiresInMax = 604800;  // one week
constexpr std::size_t kSocialTokenMin = 16;
constexpr std::size_t kSocialTokenMax = 256;
constexpr std::size_t kCapesMax = 1000;
constexpr std::size_t kCapeNameKeptBytes = 64;
constexpr std::size_t kIdHexDigits = 64;

// Malformed JSON, arrays and bare values all come back as a null Json, so callers need a single
// is_object test and no exception handling.
Json parseObject(std::string_view body) {
    Json json = Json::parse(body, nullptr, false);
    return json.is_object() ? json : Json();
}

// Returns nullptr for a missing key, but a pointer to a null value when the key is there with
// null. readSkinReply and readCapesReply rely on that difference. The pointer leads into `object`
// and is valid only while that lives.
const Json* member(const Json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Accepts a nullptr, so the result of member can be passed straight in. Both bounds are inclusive
// and count bytes, and `out` is untouched on false.
bool stringOfLength(const Json* value, std::size_t min, std::size_t max, std::string& out) {
    if (value == nullptr || !value->is_string()) return false;
    const auto& text = value->get_ref<const std::string&>();
    if (text.size() < min || text.size() > max) return false;
    out = text;
    return true;
}

// Upper-case digits are refused, which keeps one spelling per id.
bool isIdHex(const std::string& text) {
    return text.size() == kIdHexDigits && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

bool isSocialTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '=' || c == '_';
}

// A JSON integer that fits 32 bits, else `fallback`.
std::int32_t smallInteger(const Json* value, std::int32_t fallback) {
    if (value == nullptr || !value->is_number_integer()) return fallback;
    // The parser stores non-negative integers as unsigned. Reading those as signed first would
    // turn 18446744073709551615 into -1, which would pass the range test; here it gives the
    // fallback.
    if (value->is_number_unsigned()) {
        auto v = value->get<std::uint64_t>();
        return v <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
                   ? static_cast<std::int32_t>(v)
                   : fallback;
    }
    auto v = value->get<std::int64_t>();
    if (v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max())
        return fallback;
    return static_cast<std::int32_t>(v);
}

std::string firstBytes(std::string text, std::size_t limit) {
    if (text.size() > limit) text.resize(limit);
    return text;
}

}  // namespace

bool readTokensReply(std::string_view body, std::int64_t now, AccountTokens& out) {
    const Json json = parseObject(body);
    if (!json.is_object()) return false;
    AccountTokens tokens;
    if (!stringOfLength(member(json, "access_token"), 1, kTokenMaxBytes, tokens.accessToken) ||
        !stringOfLength(member(json, "refresh_token"), 1, kTokenMaxBytes, tokens.refreshToken)) {
        return false;
    }
    const Json* account = member(json, "account");
    if (account == nullptr || !account->is_object()) return false;
    std::string name;
    if (!stringOfLength(member(*account, "name"), 1, kAccountNameMaxBytes, name)) return false;
    // Cleaning comes before the cut, so dropped characters don't use up the 32 bytes. The empty
    // test has to follow, since a name that was not empty as received can be empty once cleaned.
    tokens.accountName = firstBytes(cleanText(name), kAccountNameKeptBytes);
    if (tokens.accountName.empty()) return false;
    // The id is optional: without the key accountId stays empty, but a value of another type, null
    // included, fails the reply.
    if (const Json* id = member(*account, "id")) {
        if (!id->is_string()) return false;
        tokens.accountId = id->get<std::string>();
    }
    double expiresIn = kExpiresInDefault;
    if (const Json* value = member(json, "expires_in"); value && value->is_number()) {
        expiresIn = value->get<double>();
    }
    // A missing or non-numeric lifetime counts as an hour; 10 is raised to 30 and 1e9 lowered to
    // 604800. With `now` at 1000, an expires_in of 7200.9 gives 8200. Clamping first also keeps
    // the integer conversion in range.
    expiresIn = std::clamp(expiresIn, kExpiresInMin, kExpiresInMax);
    tokens.expiresAt = now + static_cast<std::int64_t>(expiresIn);
    out = std::move(tokens);
    return true;
}

bool readCertificateReply(std::string_view body, const std::array<std::uint8_t, 32>& identityKey,
                          int version, std::string& certificate) {
    const Json json = parseObject(body);
    if (!json.is_object()) return false;
    const Json* text = member(json, "certificate");
    if (text == nullptr || !text->is_string()) return false;
    PlayerCertificate read;
    if (!readCertificate(text->get_ref<const std::string&>(), read)) return false;
    // A well-formed certificate still fails if it names another key or another format than
    // requested. A version below 1 is compared as 1, matching the request that leaves the field
    // out.
    if (read.identityKey != identityKey || read.version != std::max(version, 1)) return false;
    certificate = text->get<std::string>();
    return true;
}

bool readSocialReply(std::string_view body, std::string& token, std::int64_t& expiresAt) {
    const Json json = parseObject(body);
    if (!json.is_object()) return false;
    std::string value;
    if (!stringOfLength(member(json, "token"), kSocialTokenMin, kSocialTokenMax, value) ||
        !std::all_of(value.begin(), value.end(), isSocialTokenChar)) {
        return false;
    }
    const Json* expiry = member(json, "expires_at");
    if (expiry == nullptr || !expiry->is_number()) return false;
    std::int64_t seconds = 0;
    // Only negative integers take this exact path. Non-negative ones and fractions go through a
    // double, which is exact up to 2^53, far beyond present Unix times.
    if (expiry->is_number_integer() && !expiry->is_number_unsigned()) {
        seconds = expiry->get<std::int64_t>();
    } else {
        // Whole seconds, held inside the 64-bit range.
        double v = std::trunc(expiry->get<double>());
        // The bounds lie just inside the 64-bit limits of about 9.22e18, so the final cast is
        // always defined. An expiry of 1e300 becomes the largest value.
        seconds = v >= 9.2e18    ? std::numeric_limits<std::int64_t>::max()
                  : v <= -9.2e18 ? std::numeric_limits<std::int64_t>::min()
                                 : static_cast<std::int64_t>(v);
    }
    token = std::move(value);
    expiresAt = seconds;
    return true;
}

bool readSkinReply(std::string_view body, SkinInfo& skin) {
    const Json json = parseObject(body);
    if (!json.is_object()) return false;
    const Json* value = member(json, "skin");
    if (value == nullptr) return false;
    // Null is a valid answer, meaning no skin of their own, and resets both fields. A missing
    // "skin" key is a failure instead.
    if (value->is_null()) {
        skin = SkinInfo{};
        return true;
    }
    if (!value->is_object()) return false;
    std::string id;
    std::string model;
    if (!stringOfLength(member(*value, "id"), kIdHexDigits, kIdHexDigits, id) || !isIdHex(id) ||
        !stringOfLength(member(*value, "model"), 1, 16, model) ||
        (model != "classic" && model != "slim")) {
        return false;
    }
    skin.id = std::move(id);
    skin.slim = model == "slim";
    return true;
}

bool readCapesReply(std::string_view body, std::vector<CapeInfo>& capes, std::string& wearing) {
    const Json json = parseObject(body);
    if (!json.is_object()) return false;
    const Json* list = member(json, "capes");
    const Json* worn = member(json, "wearing");
    // The count is checked before the reserve below, so the list's size can't drive a large
    // allocation.
    if (list == nullptr || !list->is_array() || list->size() > kCapesMax) return false;
    // "wearing" must be present even when no cape is worn. Null and an empty string both end as an
    // empty id.
    if (worn == nullptr || !(worn->is_null() || worn->is_string())) return false;

    std::vector<CapeInfo> read;
    read.reserve(list->size());
    for (const Json& element : *list) {
        if (!element.is_object()) return false;
        CapeInfo cape;
        const Json* name = member(element, "name");
        if (!stringOfLength(member(element, "id"), kIdHexDigits, kIdHexDigits, cape.id) ||
            !isIdHex(cape.id) || name == nullptr || !name->is_string()) {
            return false;
        }
        cape.name = firstBytes(name->get<std::string>(), kCapeNameKeptBytes);
        if (cape.name.empty()) return false;
        // Scale and frames are lenient, unlike id and name: a missing, fractional or too large
        // value becomes 1 and the cape is kept.
        cape.scale = smallInteger(member(element, "scale"), 1);
        cape.frames = smallInteger(member(element, "frames"), 1);
        read.push_back(std::move(cape));
    }
    std::string wornId = worn->is_string() ? worn->get<std::string>() : std::string();
    // Only the form of the worn id is checked, so it may name a cape that is not in the list.
    if (!wornId.empty() && !isIdHex(wornId)) return false;
    // Both outputs are assigned after the last check, so the list and the worn id change together
    // or not at all.
    capes = std::move(read);
    wearing = std::move(wornId);
    return true;
}

}  // namespace launcher
