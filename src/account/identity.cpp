#include "account/identity.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "base/files.h"
#include "crypto/encoding.h"

namespace launcher {

namespace {

// More than any identity file the launcher writes; a longer file is still read by its first word.
constexpr std::size_t kIdentityFileMaxBytes = 4096;

// The seed of the file's first whitespace-separated word, when that is 64 hex digits.
bool readSeed(const std::filesystem::path& file, std::array<std::uint8_t, 32>& seed) {
    std::string text;
    std::string
        unread;  // the caller makes a new key; why the old one is unreadable changes nothing
    if (!readFileLimited(file, kIdentityFileMaxBytes, text, unread)) return false;
    const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    const auto begin = std::find_if_not(text.begin(), text.end(), isSpace);
    const auto end = std::find_if(begin, text.end(), isSpace);
    const std::string_view word(text.data() + (begin - text.begin()),
                                static_cast<std::size_t>(end - begin));
    std::vector<std::uint8_t> bytes;
    const bool ok = fromHex(word, 32, bytes);
    if (ok) std::copy(bytes.begin(), bytes.end(), seed.begin());
    wipe(text.data(), text.size());
    if (!bytes.empty()) wipe(bytes.data(), bytes.size());
    return ok;
}

}  // namespace

bool loadOrMakeIdentity(const std::filesystem::path& gameFolder, KeyPair& out, std::string& error) {
    const std::filesystem::path file = gameFolder / kIdentityFileName;
    std::array<std::uint8_t, 32> seed{};
    if (readSeed(file, seed)) {
        out = makeKeyPair(seed);
        wipe(seed.data(), seed.size());
        return true;
    }
    KeyPair made = newKeyPair();
    std::string line = toHex(Bytes(made.seed)) + "\n";
    const bool written = writeFileAtomically(file, line, error, FileAccess::ownerOnly);
    wipe(line.data(), line.size());
    if (written) out = made;
    wipe(&made, sizeof made);
    return written;
}

}  // namespace launcher
