// What is installed, what can be installed, and which version a profile plays.
//
// The installed list is read from the versions folder; the release and snapshot manifests come
// from the account service (account/game_manifest.h). resolveVersion answers the play bar's
// question for one profile's version setting. Everything here is free of the application object.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "release/release_entry.h"

namespace launcher {

// The file in an installed version's folder that keeps its release entry, and the largest one
// read back.
inline constexpr const char* kEntryFileName = "entry.json";
inline constexpr std::size_t kMaxEntryFileBytes = 262144;

struct InstalledVersion {
    std::string version;  // the folder's name
    std::string channel;  // "release" or "snapshot"
    std::string title;
    std::string released_at;
    std::string notes;
    std::int32_t protocol = 0;
    std::filesystem::path folder;
};

// The answer for one profile. `release` points into one of the manifests passed to
// resolveVersion and is only valid while they are; use it at once.
struct Resolution {
    std::string version;  // empty when nothing can be played or installed
    const Release* release = nullptr;
    bool installed = false;
    bool hasFallback = false;  // a newer "latest-..." download while an older one is installed
};

// Reads the versions folder: every folder named like a version and holding the game program,
// with the channel, title, release time, notes and protocol of its "entry.json" when that matches
// the folder. Newest first.
std::vector<InstalledVersion> scanInstalledVersions(const std::filesystem::path& versionsDir);

// The version a profile with the version setting `wanted` plays ("latest-release",
// "latest-snapshot" or a version). A null manifest counts as empty (never received, or not to be
// used because the launcher is offline or still checking).
Resolution resolveVersion(const std::string& wanted, const std::vector<InstalledVersion>& installed,
                          const Manifest* releaseManifest, const Manifest* snapshotManifest);

}  // namespace launcher
