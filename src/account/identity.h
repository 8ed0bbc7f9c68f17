// The player's identity key pair, kept per game folder as "identity.key": one line holding the
// 32-byte seed as 64 hex digits. The seed is a private key, so the file is written readable by
// its owner only and the launcher never logs or shows it.
#pragma once

#include <filesystem>
#include <string>

#include "crypto/crypto.h"

namespace launcher {

inline constexpr const char* kIdentityFileName = "identity.key";

// The key pair of the folder's identity file. A missing, unreadable or malformed file is
// replaced by a new identity; false when that cannot be written (the new key is then not used),
// with the reason in `error`. Blocks on file access: worker threads only.
[[nodiscard]] bool loadOrMakeIdentity(const std::filesystem::path& gameFolder, KeyPair& out,
                                      std::string& error);

}  // namespace launcher
