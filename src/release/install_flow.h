// After an install: which installed versions no profile needs any more, and which partial
// downloads no release needs any more.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "release/manifests.h"

namespace launcher {

// Every version a profile may play, given the profiles' version settings: a fixed version, what a
// setting resolves to with both manifests, and what it resolves to from the installed versions
// alone.
std::set<std::string> versionsToKeep(const std::vector<std::string>& versionSettings,
                                     const std::vector<InstalledVersion>& installed,
                                     const Manifest* releaseManifest,
                                     const Manifest* snapshotManifest);

// The installed versions outside `keep` and `inUse` (a launch or a background download), in the
// installed list's order.
std::vector<std::string> versionsToRemove(const std::vector<InstalledVersion>& installed,
                                          const std::set<std::string>& keep,
                                          const std::set<std::string>& inUse);

// The SHA-512s (lower-case hex) of the build files a partial download may still be needed for:
// every release in the manifests that is not installed.
std::set<std::string> partialsToKeep(const std::vector<InstalledVersion>& installed,
                                     const Manifest* releaseManifest,
                                     const Manifest* snapshotManifest);

}  // namespace launcher
