// Version texts and the order of versions and releases.
//
// A version is a dotted core of 2 to 4 numbers, an optional "-" pre-release part and an optional
// "+" build part ("1.4.0", "1.5-rc.2", "1.4.0+linux.7").
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace launcher {

// A profile's version setting: one of these two words, or a version that stays as it is.
inline constexpr const char* kLatestRelease = "latest-release";
inline constexpr const char* kLatestSnapshot = "latest-snapshot";
// True for kLatestRelease and kLatestSnapshot.
bool isLatestWord(std::string_view setting);

bool isValidVersion(std::string_view text);
// The numbers of the core ("1.02.3" gives 1, 2, 3).
std::vector<std::uint64_t> versionNumbers(std::string_view text);
// -1 when a is older than b, 0 when equal, 1 when newer.
int compareVersions(std::string_view a, std::string_view b);
// The protocol number implied by a 1.1.n or 1.2.n version (n from 1 to 61), else 0.
int legacyProtocol(std::string_view text);
// Orders releases by protocol first where both have one, then by version.
int compareReleases(int protocolA, std::string_view versionA, int protocolB,
                    std::string_view versionB);

}  // namespace launcher
