// The publisher's side of release entries: signing keys, Ed25519 signatures over the release
// message, and the manifest elements and documents the launcher reads.
//
// Used by the release tool and by the local stand-in account service, so both sign the same way.
//
// Key file (text, owner-only, written once):
//     brickwald release signing key v1
//     key_id N
//     seed HEX
// N is the key id (0 to 255) the launcher's trusted key table names; HEX is the 32-byte Ed25519
// seed as 64 hex digits. The public key is derived from the seed and never stored.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace launcher::release_signing {

inline constexpr std::string_view kKeyFileHeader = "brickwald release signing key v1";

// A signing key. The destructor wipes the seed; copies are refused so the secret stays in one
// place.
class SigningKey {
public:
    SigningKey() = default;
    ~SigningKey();
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    int keyId = 0;
    std::array<std::uint8_t, 32> seed{};
};

// A key id as written in key files and on the command line: 1 to 3 decimal digits, 0 to 255.
// False, and `keyId` unchanged, for anything else.
bool parseKeyId(std::string_view digits, int& keyId);

// A new random key with the given id (0 to 255).
void generateSigningKey(int keyId, SigningKey& key);

// The Ed25519 public key of the seed (RFC 8032 derivation, as the launcher checks it).
std::array<std::uint8_t, 32> publicKeyOf(const SigningKey& key);

// The key file's text, and its parser. parseKeyFile gives false and an error sentence on any
// deviation from the format above.
std::string formatKeyFile(const SigningKey& key);
bool parseKeyFile(std::string_view text, SigningKey& key, std::string& error);

// Reads at most `limit` bytes of a secret (a key file, a seed) from an open stream with stdio's
// buffer turned off, into `out` sized once, so that `out` is the only copy: the caller wipes it.
// False on a read error or when the stream holds more than `limit` bytes.
bool readSecret(std::FILE* in, std::size_t limit, std::string& out);

// Writes a new key file readable by its owner only; fails when the file exists.
bool writeKeyFile(const std::filesystem::path& path, const SigningKey& key, std::string& error);
bool readKeyFile(const std::filesystem::path& path, SigningKey& key, std::string& error);

// The standard base64 of the 64-byte Ed25519 signature over releaseSignedMessage(entryText).
std::string signReleaseEntry(std::string_view entryText, const SigningKey& key);

// One element of a manifest's "entries" array: "entry" (the text exactly), "signature",
// "key_id" and "download".
nlohmann::json manifestElement(std::string_view entryText, std::string_view signature, int keyId,
                               std::string_view download);
// The record of one build file in an entry's "files": {"name", "size", "sha512"} of the file at
// `path` (its file name, its size in bytes, its SHA-512 in lower-case hex). False with `error`
// when it cannot be read.
bool buildFileRecord(const std::filesystem::path& path, nlohmann::json& record, std::string& error);

// {"entries": [elements...]} as text.
std::string manifestDocument(const std::vector<nlohmann::json>& elements);

}  // namespace launcher::release_signing
