/*
 * Checks makeKeyPair by comparing the public key it derives from one fixed seed, as hex, with a
 * known value.
 */
#include <gtest/gtest.h>

#include "crypto/crypto.h"
#include "crypto/encoding.h"

namespace launcher {

TEST(IdentityKey, AllZeroSeedGivesKnownPublicKey) {
    std::array<std::uint8_t, 32> seed{};
    KeyPair pair = makeKeyPair(seed);
    EXPECT_EQ(toHex(Bytes(pair.publicKey)),
              "19d3d919475deed4696b5d13018151d1af88b2bd3bcff048b45031c1f36d1858");
}

}  // namespace launcher
