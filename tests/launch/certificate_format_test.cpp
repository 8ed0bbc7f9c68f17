// The certificate format a game version reads: by its installed entry's protocol, else by its
// version number.
#include <gtest/gtest.h>

#include "launch/certificate_job.h"

namespace launcher {
namespace {

TEST(CertificateFormat, ByProtocolThenByVersionNumber) {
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
        {"custom-a", 3},
        {"custom-b", 2},
        {"9.0.0", 3},
        {"2.0", 3},
        {"1.3", 3},
        {"1.3.0", 3},
        {"1.2.58", 3},
        {"1.2.57", 2},
        {"1.2", 2},
        {"1.1.37", 2},
        {"1.1.36", 1},
        {"1.1", 1},
        {"1.0.99", 1},
        {"1", 1},
        {"", 1},
        {"custom-c", 1},
        {"1.2.58-rc.1", 3},
        {"1.1.37x", 2},
        {"01.02.058", 3},
        {"1..3", 1},
        // Numbers stop growing at 100000, so a huge one cannot overflow.
        {"1.99999999999999999999.0", 3},
        {"0.9", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(certificateFormatFor(c.version, installed), c.format) << c.version;
    }
    installed[2].protocol = 12;
    EXPECT_EQ(certificateFormatFor("9.0.0", installed), 1);
}

}  // namespace
}  // namespace launcher
