// Signed release entries: the key table, the signature check, the entry rules and the manifest
// check that puts them together.
#include "release/release_entry.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/version.h"
#include "crypto/crypto.h"
#include "crypto/encoding.h"
#include "net/url.h"

namespace launcher {
namespace {

using Json = nlohmann::json;

// Byte limits of the entry's members.
constexpr std::size_t kMaxKindBytes = 16;
constexpr std::size_t kMaxVersionBytes = 64;
constexpr std::size_t kMaxCommitBytes = 64;
constexpr std::size_t kMinReleasedAtBytes = 20;  // "dddd-dd-ddTdd:dd:dd" and "Z"
constexpr std::size_t kMaxReleasedAtBytes = 40;  // room for fractions of a second
constexpr std::size_t kMaxTitleBytes = 200;
constexpr std::size_t kMaxNotesBytes = 32768;
// Must fit std::int32_t, because parseReleaseEntry narrows the checked value to that type.
constexpr std::int64_t kMaxProtocol = 1000000;
constexpr std::size_t kMaxPlatformBytes = 32;
constexpr std::size_t kMaxFileNameBytes = 128;
// 2147483648 bytes, itself still accepted. The 64-bit operand keeps the shift from overflowing an
// int.
constexpr std::uint64_t kMaxFileSize = std::uint64_t{1} << 31;  // bytes

// Byte limits of a manifest element's members.
constexpr std::size_t kMaxEntryBytes = 65536;
// The 64 bytes of a signature take 88 characters in padded base64, so this leaves room.
constexpr std::size_t kMaxSignatureBytes = 128;
constexpr std::size_t kMaxDownloadBytes = 2048;

// With exceptions off, a syntax error gives a discarded value instead of a throw. Its is_object()
// is false, so the callers' object check also catches broken JSON.
Json parseStrict(std::string_view text) {
    return Json::parse(text.begin(), text.end(), nullptr, false);
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A string member of at most `maxBytes` bytes. An absent member is fine only when optional.
bool readString(const Json& object, const char* key, std::size_t maxBytes, bool required,
                std::string& out) {
    // Optional covers absence and the empty string, not a wrong type: an optional member that is
    // null or a number still fails. When an optional member is absent, `out` keeps its value.
    auto it = object.find(key);
    if (it == object.end()) return !required;
    if (!it->is_string()) return false;
    const auto& text = it->get_ref<const std::string&>();
    if (text.size() > maxBytes || (required && text.empty())) return false;
    out = text;
    return true;
}

// Checks the shape only, not the calendar. The fixed width of the date and time lets
// isNewerRelease order them as plain strings, down to the second.
bool isReleasedAtForm(std::string_view text) {
    static constexpr std::string_view kPattern = "dddd-dd-ddTdd:dd:dd";
    // The minimum of 20 must be checked first: the loop reads the 19 pattern positions without a
    // bounds check.
    if (text.size() < kMinReleasedAtBytes || text.size() > kMaxReleasedAtBytes) return false;
    for (std::size_t i = 0; i < kPattern.size(); ++i) {
        bool ok = kPattern[i] == 'd' ? (text[i] >= '0' && text[i] <= '9') : text[i] == kPattern[i];
        if (!ok) return false;
    }
    return text.back() == 'Z';
}

// Neither slash, backslash nor colon is in the set, so an accepted name is a single path
// component.
bool isFileNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.' || c == '_';
}

bool isValidFileName(std::string_view name) {
    // Refusing a leading dot rules out "." and ".." as well as hidden names.
    if (name.empty() || name.size() > kMaxFileNameBytes || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(), isFileNameChar);
}

// Returns false so that a check can report and leave in one statement; a null `error` just drops
// the text.
bool fail(std::string* error, const char* text) {
    if (error) *error = text;
    return false;
}

// One member of "files"; the error text names the first rule it breaks.
bool parseReleaseFile(const Json& value, ReleaseFile& file, std::string* error) {
    auto name = value.find("name");
    if (name == value.end() || !name->is_string() ||
        !isValidFileName(name->get_ref<const std::string&>())) {
        return fail(error, "bad file name");
    }
    file.name = name->get<std::string>();

    auto size = value.find("size");
    // The parser stores integers without a minus sign as unsigned, so -5 and 3.0 both fail here.
    if (size == value.end() || !size->is_number_unsigned()) return fail(error, "bad file size");
    std::uint64_t bytes = size->get<std::uint64_t>();
    if (bytes == 0 || bytes > kMaxFileSize) return fail(error, "bad file size");
    file.size = bytes;

    auto sha = value.find("sha512");
    if (sha == value.end() || !sha->is_string()) return fail(error, "bad sha512");
    std::string hex = sha->get<std::string>();
    // 64 digest bytes are written as 128 hex digits, in either letter case.
    if (hex.size() != 128 || !std::all_of(hex.begin(), hex.end(), isHexDigit)) {
        return fail(error, "bad sha512");
    }
    // Lowers the hex before decoding: 'A' (65) plus 32 is 'a' (97).
    std::transform(hex.begin(), hex.end(), hex.begin(),
                   [](char c) { return (c >= 'A' && c <= 'F') ? static_cast<char>(c + 32) : c; });
    std::vector<std::uint8_t> digest;
    if (!fromHex(hex, file.sha512.size(), digest)) return fail(error, "bad sha512");
    std::copy(digest.begin(), digest.end(), file.sha512.begin());
    return true;
}

// Strings of a manifest element: present, a string, 1 to `maxBytes` bytes.
const std::string* elementString(const Json& element, const char* key, std::size_t maxBytes) {
    // The returned pointer refers into the parsed document, so it is valid only while that
    // document lives unchanged.
    auto it = element.find(key);
    if (it == element.end() || !it->is_string()) return nullptr;
    const auto& text = it->get_ref<const std::string&>();
    if (text.empty() || text.size() > maxBytes) return nullptr;
    return &text;
}

}  // namespace

std::vector<TrustedKey> trustedKeysFromTable(std::span<const TrustedKeyRow> rows) {
    std::vector<TrustedKey> keys;
    for (const TrustedKeyRow& row : rows) {
        // A row with an id outside 0 to 255, no key text or undecodable hex is skipped without a
        // report, and the other rows still count. The range check is what makes the narrowing to
        // std::uint8_t below lossless.
        if (row.keyId < 0 || row.keyId > 255 || row.publicKeyHex == nullptr) continue;
        std::vector<std::uint8_t> bytes;
        if (!fromHex(row.publicKeyHex, 32, bytes)) continue;
        TrustedKey key;
        key.keyId = static_cast<std::uint8_t>(row.keyId);
        std::copy(bytes.begin(), bytes.end(), key.publicKey.begin());
        keys.push_back(key);
    }
    return keys;
}

// The signature covers the prefix followed by the entry's exact text. A signature made over the
// bare entry does not verify, and neither does one checked against re-serialized JSON, where
// spacing or member order may differ.
std::string releaseSignedMessage(std::string_view entryText) {
    std::string message;
    message.reserve(kReleaseMessagePrefix.size() + entryText.size());
    message.append(kReleaseMessagePrefix);
    message.append(entryText);
    return message;
}

bool verifyReleaseEntry(std::string_view entryText, std::string_view signatureText, long long keyId,
                        const std::vector<TrustedKey>& keys) {
    // The id is compared at full width, so 256 or -1 matches no key instead of wrapping to a valid
    // id. If two keys share an id, the first one is used.
    auto key = std::find_if(keys.begin(), keys.end(),
                            [keyId](const TrustedKey& k) { return k.keyId == keyId; });
    if (key == keys.end()) return false;
    std::vector<std::uint8_t> signature;
    // An Ed25519 signature is exactly 64 bytes, so the length is checked before the verifier gets
    // the buffer.
    if (!base64Decode(signatureText, signature) || signature.size() != 64) return false;
    std::string message = releaseSignedMessage(entryText);
    return ed25519Verify(Bytes(signature), Bytes(key->publicKey), asBytes(message));
}

// Checks the members in a fixed order and stops at the first broken rule, which `error` names. The
// signature is not looked at; parseManifest verifies it before calling this. The members are
// gathered in a local Release, so `out` is unchanged on failure.
bool parseReleaseEntry(std::string_view entryText, Release& out, std::string* error) {
    Json doc = parseStrict(entryText);
    if (!doc.is_object()) return fail(error, "not a JSON object");

    Release release;
    if (!readString(doc, "kind", kMaxKindBytes, true, release.kind) ||
        (release.kind != "game" && release.kind != "launcher")) {
        return fail(error, "bad kind");
    }
    if (!readString(doc, "channel", kMaxKindBytes, true, release.channel) ||
        (release.channel != "release" && release.channel != "snapshot")) {
        return fail(error, "bad channel");
    }
    if (!readString(doc, "version", kMaxVersionBytes, true, release.version) ||
        !isValidVersion(release.version)) {
        return fail(error, "bad version");
    }
    if (!readString(doc, "commit", kMaxCommitBytes, false, release.commit)) {
        return fail(error, "bad commit");
    }
    if (!readString(doc, "released_at", kMaxReleasedAtBytes, true, release.releasedAt) ||
        !isReleasedAtForm(release.releasedAt)) {
        return fail(error, "bad released_at");
    }
    if (!readString(doc, "title", kMaxTitleBytes, false, release.title)) {
        return fail(error, "bad title");
    }
    if (!readString(doc, "notes", kMaxNotesBytes, false, release.notes)) {
        return fail(error, "bad notes");
    }
    if (auto protocol = doc.find("protocol"); protocol != doc.end()) {
        // is_number_integer holds for both signed and unsigned JSON integers, never for 3.0.
        if (!protocol->is_number_integer()) return fail(error, "bad protocol");
        if (protocol->is_number_unsigned()) {
            // Compared as unsigned, because a value above the signed 64-bit range would turn
            // negative if read as std::int64_t and miss the upper limit.
            if (protocol->get<std::uint64_t>() > static_cast<std::uint64_t>(kMaxProtocol)) {
                return fail(error, "bad protocol");
            }
        } else if (std::int64_t p = protocol->get<std::int64_t>(); p < 0 || p > kMaxProtocol) {
            return fail(error, "bad protocol");
        }
        release.protocol = static_cast<std::int32_t>(protocol->get<std::int64_t>());
    }
    // The member must be there, but an empty object passes; parseManifest then reports that the
    // platform has no build.
    auto files = doc.find("files");
    if (files == doc.end() || !files->is_object()) return fail(error, "no files");
    // A JSON object iterates in key order; a repeated key has already replaced the earlier one.
    for (auto it = files->begin(); it != files->end(); ++it) {
        const std::string& platform = it.key();
        if (platform.empty() || platform.size() > kMaxPlatformBytes || !it->is_object()) {
            return fail(error, "bad file");
        }
        ReleaseFile file;
        // parseReleaseFile has already set the error text.
        if (!parseReleaseFile(*it, file, error)) return false;
        release.files[platform] = std::move(file);
    }

    // Copies over only what the entry text states. The fields parseManifest fills in, such as
    // download, signature and keyId, are left as they were in `out`.
    out.kind = std::move(release.kind);
    out.channel = std::move(release.channel);
    out.version = std::move(release.version);
    out.commit = std::move(release.commit);
    out.releasedAt = std::move(release.releasedAt);
    out.title = std::move(release.title);
    out.notes = std::move(release.notes);
    out.protocol = release.protocol;
    out.files = std::move(release.files);
    return true;
}

// Each element passes the same steps: fields present, signature, entry rules, kind and channel,
// platform build, download address. A failure adds one line to `problems` and drops that element
// alone, so one bad entry does not hide the others.
Manifest parseManifest(std::string_view document, std::string_view expectedKind,
                       std::string_view platform, std::string_view expectedChannel,
                       const std::vector<TrustedKey>& keys) {
    Manifest manifest;
    Json doc = parseStrict(document);
    if (!doc.is_object()) return manifest;
    auto entries = doc.find("entries");
    if (entries == doc.end() || !entries->is_array()) return manifest;
    // Set once the outer form is right, so a manifest can be understood and still have no
    // releases.
    manifest.understood = true;

    std::size_t index = 0;
    for (const Json& element : *entries) {
        // Counts from 0 and advances for skipped elements too, so the label gives the position in
        // the document.
        std::string label = "entry " + std::to_string(index++);
        if (!element.is_object()) {
            manifest.problems.push_back(label + ": not an object");
            continue;
        }
        const std::string* entry = elementString(element, "entry", kMaxEntryBytes);
        const std::string* signature = elementString(element, "signature", kMaxSignatureBytes);
        const std::string* download = elementString(element, "download", kMaxDownloadBytes);
        auto keyIdMember = element.find("key_id");
        if (!entry || !signature || !download || keyIdMember == element.end() ||
            !keyIdMember->is_number_integer()) {
            manifest.problems.push_back(label + ": missing fields");
            continue;
        }
        // An unsigned id beyond the signed range can name no trusted key; -1 never matches.
        long long keyId = -1;
        if (!keyIdMember->is_number_unsigned() ||
            keyIdMember->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX)) {
            keyId = keyIdMember->get<std::int64_t>();
        }
        // Verification comes before parsing, so entry text without a valid signature never reaches
        // parseReleaseEntry.
        if (!verifyReleaseEntry(*entry, *signature, keyId, keys)) {
            // dump() writes any JSON integer in decimal, however large.
            manifest.problems.push_back(label + ": bad signature or untrusted key " +
                                        keyIdMember->dump());
            continue;
        }
        Release release;
        std::string error;
        if (!parseReleaseEntry(*entry, release, &error)) {
            manifest.problems.push_back(label + ": " + error);
            continue;
        }
        // From here on the messages name the version, which has been verified and parsed by now.
        if (release.kind != expectedKind || release.channel != expectedChannel) {
            manifest.problems.push_back(release.version + ": a " + release.channel + " " +
                                        release.kind + " entry");
            continue;
        }
        auto file = release.files.find(std::string(platform));
        if (file == release.files.end()) {
            manifest.problems.push_back(release.version + ": no " + std::string(platform) +
                                        " build");
            continue;
        }
        release.file = file->second;
        // The download address comes from the element, not from the signed text, which is why it
        // gets its own check below. The entry and signature are kept verbatim, since the signature
        // holds only for those exact bytes.
        release.download = *download;
        release.entry = *entry;
        release.signature = *signature;
        release.keyId = static_cast<std::int32_t>(keyId);  // a trusted key's id: 0 to 255
        if (!isAllowedUrl(release.download)) {
            manifest.problems.push_back(release.version + ": insecure download address");
            continue;
        }
        manifest.releases.push_back(std::move(release));
    }

    // Sorting has to come first: std::unique drops only neighbours and keeps the first of them. Of
    // two 1.2.0 entries with the same protocol, the one released later stays. Callers also rely on
    // the newest release being in front.
    std::stable_sort(manifest.releases.begin(), manifest.releases.end(), isNewerRelease);
    auto sameVersion = [](const Release& a, const Release& b) { return a.version == b.version; };
    manifest.releases.erase(
        std::unique(manifest.releases.begin(), manifest.releases.end(), sameVersion),
        manifest.releases.end());
    return manifest;
}

// The release time only breaks a tie and never outranks the version order. Two releases equal in
// both are not newer than each other, which the strict ordering needed by std::stable_sort
// requires.
bool isNewerRelease(const Release& a, const Release& b) {
    int order = compareReleases(a.protocol, a.version, b.protocol, b.version);
    return order > 0 || (order == 0 && a.releasedAt > b.releasedAt);
}

}  // namespace launcher
