// The certificate format a game version reads: by its installed entry's protocol, else by its
// version number (the rule itself is certificateFormat's, tested in game_args_test.cpp).
#include <gtest/gtest.h>

#include "launch/certificate_job.h"

namespace launcher {
namespace {

TEST(CertificateFormat, ByTheInstalledProtocolThenByVersionNumber) {
    std::vector<InstalledVersion> installed(3);
    installed[0].version = "custom-a";
    installed[0].protocol = 58;
    installed[1].version = "custom-b";
    installed[1].protocol = 37;
    installed[2].version = "9.0.0";  // an entry without a protocol: the number decides
    const struct {
        const char* version;
        int format;
    } cases[] = {
        {"custom-a", 3}, {"custom-b", 2},
        {"9.0.0", 3},    {"custom-c", 1},  // not installed: the number decides
        {"1.2.57", 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(certificateFormatFor(c.version, installed), c.format) << c.version;
    }
    installed[2].protocol = 12;
    EXPECT_EQ(certificateFormatFor("9.0.0", installed), 1);
}

}  // namespace
}  // namespace launcher
