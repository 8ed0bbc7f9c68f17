// Signed release entries and the manifest documents that carry them.
//
// An entry is a JSON text signed with Ed25519 over "brickwald release entry v1\n" + the text. The
// launcher trusts the keys built into it (loadTrustedKeys) and uses an entry only when its
// signature, its fields, its kind and channel, its platform file and its download address pass.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

struct TrustedKey {
    std::uint8_t keyId = 0;
    std::array<std::uint8_t, 32> publicKey{};
};

// One row of the built-in key table: the key id and the public key as 64 hex digits.
struct TrustedKeyRow {
    int keyId = 0;
    const char* publicKeyHex = "";
};

struct ReleaseFile {
    std::string name;
    std::uint64_t size = 0;
    std::array<std::uint8_t, 64> sha512{};
};

struct Release {
    std::string kind;     // "game" or "launcher"
    std::string channel;  // "release" or "snapshot"
    std::string version;
    std::string commit;
    std::string releasedAt;
    std::string title;
    std::string notes;
    std::int32_t protocol = 0;
    std::map<std::string, ReleaseFile> files;  // platform name to its file
    ReleaseFile file;                          // this launcher's platform
    std::string download;
    std::string entry;      // the signed entry text, byte for byte
    std::string signature;  // base64
    std::int32_t keyId = 0;
};

struct Manifest {
    std::vector<Release> releases;  // newest first, no two with the same version text
    std::vector<std::string> problems;
    bool understood = false;
};

inline constexpr std::string_view kReleaseMessagePrefix = "brickwald release entry v1\n";

// The keys of the built-in table (defined with the build settings). Rows whose hex is not
// exactly 64 hex digits, or whose id is outside 0 to 255, are skipped.
std::vector<TrustedKey> loadTrustedKeys();
std::vector<TrustedKey> trustedKeysFromTable(std::span<const TrustedKeyRow> rows);

// The bytes an entry's signature covers.
std::string releaseSignedMessage(std::string_view entryText);

bool verifyReleaseEntry(std::string_view entryText, std::string_view signatureText, long long keyId,
                        const std::vector<TrustedKey>& keys);
// Fills `out` from kind to files. On failure `error` (when given) gets a short text ("bad kind").
bool parseReleaseEntry(std::string_view entryText, Release& out, std::string* error = nullptr);
Manifest parseManifest(std::string_view document, std::string_view expectedKind,
                       std::string_view platform, std::string_view expectedChannel,
                       const std::vector<TrustedKey>& keys);
// True when a sorts before b (a is newer; on a tie, the later released_at).
bool isNewerRelease(const Release& a, const Release& b);

}  // namespace launcher
