// The identity key file of a game folder: kept, replaced when damaged, written owner-only, and a
// folder where it cannot be written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "account/identity.h"
#include "crypto/encoding.h"
#include "support/temp_dir.h"

namespace launcher::testing {
namespace {

namespace fs = std::filesystem;

TEST(Identity, MadeOnceKeptAndReplacedWhenDamaged) {
    TempDir dir;
    const fs::path file = dir / "identity.key";
    std::string error;
    KeyPair first;
    ASSERT_TRUE(loadOrMakeIdentity(dir.path(), first, error)) << error;
    const std::string text = readFile(file);
    EXPECT_EQ(text, toHex(Bytes(first.seed)) + "\n");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    KeyPair again;
    ASSERT_TRUE(loadOrMakeIdentity(dir.path(), again, error)) << error;
    EXPECT_EQ(again.publicKey, first.publicKey);

    // Upper-case digits and other words after the first are fine.
    std::string upper = text.substr(0, 64);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    writeFile(file, "  " + upper + " trailing words\n");
    ASSERT_TRUE(loadOrMakeIdentity(dir.path(), again, error)) << error;
    EXPECT_EQ(again.publicKey, first.publicKey);

    // 63 digits, a non-hex digit or an empty file: a new identity replaces it.
    for (const std::string& damaged :
         {text.substr(0, 63) + "\n", "g" + text.substr(1), std::string()}) {
        writeFile(file, damaged);
        KeyPair made;
        ASSERT_TRUE(loadOrMakeIdentity(dir.path(), made, error)) << error;
        EXPECT_NE(made.publicKey, first.publicKey);
        EXPECT_EQ(readFile(file), toHex(Bytes(made.seed)) + "\n");
    }
}

TEST(Identity, AFolderThatCannotHoldTheFileIsAFailure) {
    TempDir dir;
    writeFile(dir / "game", "a file, not a folder");
    KeyPair pair;
    pair.publicKey[0] = 42;
    std::string error;
    EXPECT_FALSE(loadOrMakeIdentity(dir / "game", pair, error));
    EXPECT_EQ(error,
              "could not write a temporary file: " + std::generic_category().message(ENOTDIR));
    EXPECT_EQ(pair.publicKey[0], 42);  // the new key is not handed out
}

}  // namespace
}  // namespace launcher::testing
