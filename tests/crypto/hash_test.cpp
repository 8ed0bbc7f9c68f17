// SHA-512 and SHA-256 against the FIPS 180-4 examples, streaming SHA-512 and file digests.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <vector>

#include "crypto/crypto.h"
#include "crypto/encoding.h"
#include "support/temp_dir.h"

namespace launcher {
namespace {

using launcher::testing::TempDir;
using launcher::testing::writeFile;

constexpr std::size_t kMiB = 1024 * 1024;

// 448 and 896 are lengths in bits, 56 and 112 bytes. Those are the shortest inputs whose padding
// spills into a second block, for SHA-256 (64-byte blocks) and SHA-512 (128-byte blocks)
// respectively.
const char kMessage448[] = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
const char kMessage896[] =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopq"
    "rsmnopqrstnopqrstu";

// Shared by the one-shot test and the empty-file test, so both are held to the same value.
const char kSha512Empty[] =
    "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec"
    "2f63b931bd47417a81a538327af927da3e";

// Deterministic filler so a failure can be reproduced.
std::string pseudoRandomBytes(std::size_t size, std::uint32_t seed) {
    // The standard fixes the output sequence of mt19937 for a given seed, so taking the low byte
    // of each number gives the same data on every platform. A library distribution would not
    // promise that.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// The digest must be written in lower case, since it is compared as text with what toHex returns.
struct DigestCase {
    std::string input;
    const char* digest;
};

TEST(Sha512, MatchesFipsExamples) {
    const DigestCase cases[] = {
        {"", kSha512Empty},
        {"abc",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a"
         "3f"
         "eebbd454d4423643ce80e2a9ac94fa54ca49f"},
        {kMessage448,
         "204a8fc6dda82f0a0ced7beb8e08a41657c16ef468b228a8279be331a703c33596fd15c13b1b07f9aa1d3bea5"
         "77"
         "89ca031ad85c7a71dd70354ec631238ca3445"},
        {kMessage896,
         "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec"
         "4b"
         "5433ac7d329eeb6dd26545e96e55b874be909"},
    };
    for (const DigestCase& c : cases) {
        EXPECT_EQ(toHex(Bytes(sha512(c.input))), c.digest) << "input \"" << c.input << "\"";
    }
}

TEST(Sha256, MatchesFipsExamplesAndPaddingBoundaries) {
    // The 64-byte input fills its block completely, so the padding and the length get a block of
    // their own.
    const DigestCase cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {kMessage448, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {kMessage896, "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        // 55 bytes leave exactly room for the 0x80 byte and the 8-byte length in one block;
        // 56 bytes need a second block. Digests from coreutils' sha256sum.
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    };
    for (const DigestCase& c : cases) {
        EXPECT_EQ(toHex(Bytes(sha256(c.input))), c.digest)
            << "input of " << c.input.size() << " bytes";
    }
}

TEST(Sha512Stream, EqualsOneShotAcrossSplitPoints) {
    const std::string data = pseudoRandomBytes(1000, 1);
    const Sha512Digest expected = sha512(data);
    // Around the 128-byte block and the 112-byte point where the length no longer fits.
    const std::size_t splits[] = {0,   1,   3,   63,  111, 112, 113, 127,
                                  128, 129, 255, 256, 257, 999, 1000};
    // Each ordered pair cuts the data into three pieces, 120 combinations in all. Equal or extreme
    // positions make some pieces empty, so an add() of nothing must not change the digest.
    for (std::size_t first : splits) {
        for (std::size_t second : splits) {
            // With second below first the subtraction would wrap to a huge count. substr() would
            // then cut it to the rest of the data, and the third add() would hash some bytes
            // twice.
            if (second < first) continue;
            Sha512Stream stream;
            std::string_view view(data);
            stream.add(view.substr(0, first));
            stream.add(view.substr(first, second - first));
            // At 1000 this is still valid: substr() accepts a position equal to the size and gives
            // an empty view.
            stream.add(view.substr(second));
            EXPECT_EQ(stream.finish(), expected) << "split at " << first << " and " << second;
        }
    }
}

TEST(Sha512Stream, ByteAtATimeAndReuseAfterReset) {
    const std::string data = pseudoRandomBytes(300, 2);
    Sha512Stream stream;
    // 300 bytes are two full blocks and 44 bytes more, so the stream has to complete a block from
    // single bytes twice and finish on a partial one.
    for (char c : data)
        stream.add(std::string_view(&c, 1));
    EXPECT_EQ(stream.finish(), sha512(data));
    // The stream has been finished, so reset() must bring back the starting state; anything left
    // of the first message would change the digest of "abc".
    stream.reset();
    stream.add("abc");
    EXPECT_EQ(stream.finish(), sha512("abc"));
}

TEST(Sha512File, MatchesOneShotForFilesAroundTheBlockSize) {
    TempDir dir;
    // One block exactly, and several blocks with a short last one.
    const std::size_t sizes[] = {1, kMiB, 2 * kMiB + 12345};
    for (std::size_t size : sizes) {
        // The size doubles as the seed, so the three files differ in content and not just in
        // length.
        const std::string data = pseudoRandomBytes(size, static_cast<std::uint32_t>(size));
        const auto path = dir / ("file-" + std::to_string(size));
        writeFile(path, data);
        std::optional<Sha512Digest> digest = sha512File(path);
        ASSERT_TRUE(digest.has_value()) << size << " bytes";
        EXPECT_EQ(*digest, sha512(data)) << size << " bytes";
    }
}

TEST(Sha512File, EmptyFileGivesTheEmptyDigest) {
    TempDir dir;
    writeFile(dir / "empty", "");
    std::optional<Sha512Digest> digest = sha512File(dir / "empty");
    // An empty file is a success with a digest, unlike the failures in the next test, which give
    // no value at all.
    ASSERT_TRUE(digest.has_value());
    EXPECT_EQ(toHex(Bytes(*digest)), kSha512Empty);
}

TEST(Sha512File, MissingFileOrFolderGivesNoDigest) {
    TempDir dir;
    EXPECT_FALSE(sha512File(dir / "missing").has_value());
    // A folder opens on some systems but cannot be read: a read error, not an empty file.
    EXPECT_FALSE(sha512File(dir.path()).has_value());
}

TEST(Sha512File, CancelFlagGivesNoDigest) {
    TempDir dir;
    writeFile(dir / "data", pseudoRandomBytes(kMiB + 5, 3));
    // The flag is already set when the call starts, so a readable file must still give no digest.
    // The second call passes the same pointer with the flag cleared, which shows that the flag's
    // value decides and not its presence.
    std::atomic<bool> cancel{true};
    EXPECT_FALSE(sha512File(dir / "data", &cancel).has_value());
    cancel = false;
    EXPECT_TRUE(sha512File(dir / "data", &cancel).has_value());
}

}  // namespace
}  // namespace launcher
