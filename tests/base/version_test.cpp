#include "base/version.h"
#include "base/launcher_version.h"

#include <gtest/gtest.h>

#include <string>

namespace launcher {
namespace {

struct ValidityCase {
    const char* text;
    bool valid;
};

TEST(Version, ValidityRules) {
    const ValidityCase cases[] = {
        {"1", false},
        {"1.2", true},
        {"1.2.3", true},
        {"1.2.3.4", true},
        {"1.2.3.4.5", false},
        {"1.02", true},
        {"123456789.1", true},
        {"1234567890.1", false},  // ten digits
        {"1..2", false},
        {".1.2", false},
        {"1.2.", false},
        {"1.a", false},
        {"", false},
        {"1.0-rc.1", true},
        {"1.0-", false},
        {"1.0-.rc", false},
        {"1.0-rc.", false},
        {"1.0-rc..1", false},
        {"1.0-x-y", false},
        {"1.0-r_c", false},
        {"1.0+x-y", true},
        {"1.0+", false},
        {"1.0+a+b", false},
        {"1.0+.a", false},
        {"1.0+a..b", false},
        {"1.0-rc.1+linux.7", true},
        {"1.0+build-rc", true},  // a "-" after the "+" belongs to the build part
        {"1.0 ", false},
        {" 1.0", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidVersion(c.text), c.valid) << c.text;
    // Pre-release and build parts hold 1 to 40 bytes.
    EXPECT_TRUE(isValidVersion("1.0-" + std::string(40, 'a')));
    EXPECT_FALSE(isValidVersion("1.0-" + std::string(41, 'a')));
    EXPECT_TRUE(isValidVersion("1.0+" + std::string(40, 'a')));
    EXPECT_FALSE(isValidVersion("1.0+" + std::string(41, 'a')));
    // 64 bytes in all is the longest version.
    const std::string core = "111111111.222222222.333333333.444444444";  // 39 bytes
    EXPECT_TRUE(isValidVersion(core + "+" + std::string(24, 'b')));
    EXPECT_FALSE(isValidVersion(core + "+" + std::string(25, 'b')));
}

TEST(Version, NumbersOfTheCore) {
    EXPECT_EQ(versionNumbers("1.02.3"), (std::vector<std::uint64_t>{1, 2, 3}));
    EXPECT_EQ(versionNumbers("10.4-rc.7+9.9"), (std::vector<std::uint64_t>{10, 4}));
    EXPECT_EQ(versionNumbers("999999999.0.0.1"), (std::vector<std::uint64_t>{999999999, 0, 0, 1}));
}

struct OrderCase {
    const char* older;
    const char* newer;
};

TEST(Version, Order) {
    const OrderCase cases[] = {
        {"1.0-rc.1", "1.0"},        {"1.0-rc.2", "1.0-rc.10"}, {"1.0-1", "1.0-a"},
        {"1.0-a", "1.0-a.b"},       {"1.0", "1.0+build"},      {"1.2", "1.10"},
        {"1.9.9", "2.0"},           {"1.2.3", "1.2.3.1"},      {"1.0-a", "1.0-b"},
        {"1.0-ab", "1.0-abc"},      {"1.0-B", "1.0-a"},        {"1.0-9", "1.0-10"},
        {"1.0-rc.1+x", "1.0-rc.2"}, {"1.0-alpha", "1.0-beta"}, {"1.0-rc", "1.0-rc+x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compareVersions(c.older, c.newer), -1) << c.older << " < " << c.newer;
        EXPECT_EQ(compareVersions(c.newer, c.older), 1) << c.newer << " > " << c.older;
    }
}

TEST(Version, Equality) {
    const OrderCase cases[] = {
        {"1.2", "1.2.0"},           {"1.02", "1.2"},          {"1.0+a", "1.0+b"}, {"1.0.0.0", "1"},
        {"1.0-rc.1", "1.0.0-rc.1"}, {"1.0-rc+a", "1.0-rc+b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compareVersions(c.older, c.newer), 0) << c.older << " = " << c.newer;
        EXPECT_EQ(compareVersions(c.newer, c.older), 0) << c.newer << " = " << c.older;
    }
}

TEST(Version, LegacyProtocol) {
    struct Case {
        const char* version;
        int protocol;
    };
    const Case cases[] = {
        {"1.1.5", 5}, {"1.2.61", 61}, {"1.2.62", 0}, {"1.2.0", 0},      {"1.3.5", 0}, {"2.1.5", 0},
        {"1.2", 0},   {"1.2.7.1", 0}, {"1.2.07", 7}, {"1.2.7-rc.1", 7}, {"1.2.x", 0}, {"1.0.5", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(legacyProtocol(c.version), c.protocol) << c.version;
}

TEST(Version, ReleaseOrder) {
    // Protocols decide whatever the versions say.
    EXPECT_EQ(compareReleases(5, "9.0", 7, "1.0"), -1);
    EXPECT_EQ(compareReleases(7, "1.0", 5, "9.0"), 1);
    // Same protocol: the legacy release (whose protocol is implied by its version) is older.
    EXPECT_EQ(compareReleases(7, "1.2.7", 7, "1.3.0"), -1);
    EXPECT_EQ(compareReleases(7, "1.3.0", 7, "1.2.7"), 1);
    // 1.1.9 implies 9, so with protocol 7 it is not legacy, while 1.2.7 is.
    EXPECT_EQ(compareReleases(7, "1.2.7", 7, "1.1.9"), -1);
    // Both legacy, or neither: the versions decide.
    EXPECT_EQ(compareReleases(7, "1.1.7", 7, "1.2.7"), -1);
    EXPECT_EQ(compareReleases(0, "2.0", 0, "1.0"), 1);
    // A missing protocol on one side falls back to the versions.
    EXPECT_EQ(compareReleases(0, "2.0", 9, "1.0"), 1);
    EXPECT_EQ(compareReleases(3, "1.0", 3, "1.0"), 0);
}

}  // namespace
}  // namespace launcher

namespace launcher {
namespace {

TEST(Version, LauncherVersionIsTheBuildSetting) {
    // A valid build setting is reported as it is; anything else marks a development build.
    const std::string setting = BRICKWALD_LAUNCHER_VERSION_SETTING;
    EXPECT_EQ(launcherVersion(), isValidVersion(setting) ? setting : std::string("dev"));
    EXPECT_TRUE(launcherVersion() == "dev" || isValidVersion(launcherVersion()));
    EXPECT_EQ(&launcherVersion(), &launcherVersion());  // computed once
}

}  // namespace
}  // namespace launcher
