// Release signing keys and signatures on libsodium.
#include "signing.h"

#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>

#include "crypto/crypto.h"
#include "crypto/encoding.h"
#include "crypto/random.h"
#include "platform/file_system.h"
#include "release/release_entry.h"

namespace launcher::release_signing {
namespace {

// Key files are a few dozen bytes; anything much larger is not one.
constexpr std::size_t kMaxKeyFileBytes = 4096;

// sodium_init gives 0 the first time and 1 when the library is already set up, so only a negative
// result is a failure and a call before each key costs nothing. It aborts because SecretKey's
// constructor, which calls it, has no way to report an error.
void ensureSodium() {
    if (sodium_init() < 0) {
        std::fputs("libsodium could not be initialised\n", stderr);
        std::abort();
    }
}

// The next line of `text` without its line ending; false at the end of the text.
bool nextLine(std::string_view& text, std::string_view& line) {
    // The final line ending does not produce an extra empty line: "a\n" gives "a" and then false,
    // while "a\n\nb" gives "a", "" and "b".
    if (text.empty()) return false;
    std::size_t end = text.find('\n');
    line = text.substr(0, end);
    // The npos case needs its own branch: npos + 1 wraps round to 0, so substr would hand back the
    // same text and the caller would loop on its last line.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
}

// The libsodium secret key (seed followed by public key) for one operation; wiped after it.
struct SecretKey {
    std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> bytes{};
    std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> publicKey{};
    explicit SecretKey(const SigningKey& key) {
        ensureSodium();
        // The derivation is deterministic, so the same seed gives the same pair each time. The
        // library must be set up before this call.
        crypto_sign_seed_keypair(publicKey.data(), bytes.data(), key.seed.data());
    }
    // Only the secret half is wiped; publicKey may be published, and publicKeyOf hands it out.
    ~SecretKey() { wipe(bytes.data(), bytes.size()); }
    SecretKey(const SecretKey&) = delete;
    SecretKey& operator=(const SecretKey&) = delete;
};

}  // namespace

bool parseKeyId(std::string_view digits, int& keyId) {
    // Three digits at most keep value at 999 or below, so the int cannot overflow. Leading zeros
    // pass, "007" being 7, and "256" gets through the loop but fails the range check after it.
    if (digits.empty() || digits.size() > 3) return false;
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value > 255) return false;
    keyId = value;
    return true;
}

SigningKey::~SigningKey() {
    wipe(seed.data(), seed.size());
}

void generateSigningKey(int keyId, SigningKey& key) {
    // The id is stored unchecked. parseKeyFile refuses ids outside 0 to 255, so a caller passing
    // one would end up with a key file that cannot be read back.
    key.keyId = keyId;
    secureRandom(key.seed.data(), key.seed.size());
}

std::array<std::uint8_t, 32> publicKeyOf(const SigningKey& key) {
    SecretKey secret(key);
    return secret.publicKey;
}

std::string formatKeyFile(const SigningKey& key) {
    // Sized once and the hex digits written in place: no copy of the seed is left behind in a
    // temporary or a buffer given up by a reallocation.
    static constexpr char kDigits[] = "0123456789abcdef";
    // The head holds nothing secret, so its temporaries may allocate and be freed freely.
    const std::string head =
        std::string(kKeyFileHeader) + "\nkey_id " + std::to_string(key.keyId) + "\nseed ";
    std::string text;
    // Two digits for each of the 32 seed bytes and the final newline make 65 bytes beyond the
    // head. Anything added to the format must be counted here too, or a push_back may reallocate.
    text.reserve(head.size() + key.seed.size() * 2 + 1);
    text += head;
    for (std::uint8_t byte : key.seed) {
        // The high half goes first, so the byte 0xA7 becomes "a7".
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0F]);
    }
    text.push_back('\n');
    return text;
}

bool parseKeyFile(std::string_view text, SigningKey& key, std::string& error) {
    std::string_view line;
    // Each check takes one line off the front of text, so the three lines must come in this order
    // with nothing between them. The header must match exactly, though a CR before the line feed
    // is tolerated.
    if (!nextLine(text, line) || line != kKeyFileHeader) {
        error = "not a release signing key file";
        return false;
    }
    int keyId = 0;
    // "key_id " is 7 characters long, hence the substr(7) once the prefix is known to be there.
    if (!nextLine(text, line) || !line.starts_with("key_id ") ||
        !parseKeyId(line.substr(7), keyId)) {
        error = "the key file has no valid key_id line (0 to 255)";
        return false;
    }
    std::vector<std::uint8_t> seed;
    // fromHex may have filled part of its buffer before a bad digit: wipe all of it on every path.
    auto wipeSeed = [&seed] { wipe(seed.data(), seed.capacity()); };
    if (!nextLine(text, line) || !line.starts_with("seed ") || !fromHex(line.substr(5), 32, seed)) {
        wipeSeed();
        error = "the key file has no valid seed line (64 hex digits)";
        return false;
    }
    // Blank lines after the seed are accepted, for instance from an editor that adds one; anything
    // else refuses the whole file.
    while (nextLine(text, line)) {
        if (!line.empty()) {
            wipeSeed();
            error = "the key file has unexpected text after the seed";
            return false;
        }
    }
    // The caller's key is touched only after every line has passed, so a refused file leaves it as
    // it was. The copy relies on fromHex having accepted exactly 32 bytes, since key.seed has no
    // room for more.
    key.keyId = keyId;
    std::copy(seed.begin(), seed.end(), key.seed.begin());
    wipeSeed();
    return true;
}

bool writeKeyFile(const std::filesystem::path& path, const SigningKey& key, std::string& error) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a symbolic link whose target is missing also
    // counts as existing.
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
        error = "the file already exists; a key is never overwritten";
        return false;
    }
    std::string text = formatKeyFile(key);
    bool ok = platform::writeOwnerOnlyFile(path, text);
    // The text contains the seed in hex, so it is wiped before the result is looked at, whether or
    // not the write worked.
    wipe(text.data(), text.size());
    if (!ok) error = "could not write the key file";
    return ok;
}

bool readSecret(std::FILE* in, std::size_t limit, std::string& out) {
    // C allows setvbuf only before any other operation on the stream, so nothing may have been
    // read from it yet.
    std::setvbuf(in, nullptr, _IONBF, 0);
    // The one byte beyond the limit is what reveals an oversized stream: with a limit of 4096, a
    // file of 4096 bytes passes and a longer one fills all 4097.
    out.assign(limit + 1, '\0');
    std::size_t got = 0;
    // fread may return fewer bytes than asked for before the stream ends, so reading goes on until
    // it gives nothing or the buffer is full.
    while (got < out.size()) {
        const std::size_t n = std::fread(out.data() + got, 1, out.size() - got, in);
        if (n == 0) break;
        got += n;
    }
    const bool ok = !std::ferror(in) && got <= limit;
    // The bytes read stay in out on failure as well, so the caller has to wipe it in both cases.
    // Its size also tells readKeyFile which failure it was.
    out.resize(got);  // shrinking keeps the buffer: nothing is copied
    return ok;
}

bool readKeyFile(const std::filesystem::path& path, SigningKey& key, std::string& error) {
    std::FILE* in = platform::openFile(path, "rb");
    if (in == nullptr) {
        error = "could not open the key file";
        return false;
    }
    std::string text;
    const bool read = readSecret(in, kMaxKeyFileBytes, text);
    std::fclose(in);
    bool ok = false;
    // readSecret fails for two reasons, told apart by size: more than the limit means the file is
    // too long to be a key file, otherwise the read itself failed.
    if (!read && text.size() <= kMaxKeyFileBytes) {
        error = "could not read the key file";
    } else if (!read) {
        error = "not a release signing key file";
    } else {
        ok = parseKeyFile(text, key, error);
    }
    // parseKeyFile works on views into text, so the wipe has to come after it.
    wipe(text.data(), text.capacity());
    return ok;
}

std::string signReleaseEntry(std::string_view entryText, const SigningKey& key) {
    SecretKey secret(key);
    // The signature covers the message built from these exact bytes; changing even a space in the
    // entry afterwards makes it invalid.
    std::string message = releaseSignedMessage(entryText);
    std::array<std::uint8_t, crypto_sign_BYTES> signature{};
    // The length output may be null because a detached signature has the fixed size
    // crypto_sign_BYTES.
    crypto_sign_detached(signature.data(), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         secret.bytes.data());
    return base64Encode(Bytes(signature));
}

nlohmann::json manifestElement(std::string_view entryText, std::string_view signature, int keyId,
                               std::string_view download) {
    nlohmann::json element = nlohmann::json::object();
    // The entry goes in as a JSON string, not as a nested object, so reformatting the manifest
    // cannot alter the signed text.
    element["entry"] = std::string(entryText);
    element["signature"] = std::string(signature);
    element["key_id"] = keyId;
    element["download"] = std::string(download);
    return element;
}

std::string manifestDocument(const std::vector<nlohmann::json>& elements) {
    nlohmann::json document = nlohmann::json::object();
    // Set before the loop so that an empty list still gives an "entries" array.
    document["entries"] = nlohmann::json::array();
    for (const auto& element : elements)
        document["entries"].push_back(element);
    // Entry texts may hold any bytes the publisher wrote; replace keeps dump() from throwing on
    // invalid UTF-8 (the entry parser refuses such text anyway).
    return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool buildFileRecord(const std::filesystem::path& path, nlohmann::json& record,
                     std::string& error) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // The digest is computed only once the size is known, so a path without a readable size is not
    // opened for hashing.
    const auto digest = ec ? std::nullopt : sha512File(path);
    if (ec || !digest) {
        error = "could not read " + path.string();
        return false;
    }
    // nlohmann::json turns a list of pairs that each start with a string into an object, which is
    // why these braces do not make an array.
    record = {{"name", path.filename().string()},
              {"size", size},
              {"sha512", toHex(Bytes(digest->data(), digest->size()))}};
    return true;
}

}  // namespace launcher::release_signing
