#include "release/install_flow.h"

#include "profiles/profile_store.h"

namespace launcher {

std::set<std::string> versionsToKeep(const ProfileStore& profiles,
                                     const std::vector<InstalledVersion>& installed,
                                     const Manifest* releaseManifest,
                                     const Manifest* snapshotManifest) {
    std::set<std::string> keep;
    for (const Profile& profile : profiles.profiles) {
        if (profile.version != "latest-release" && profile.version != "latest-snapshot") {
            keep.insert(profile.version);
        }
        keep.insert(resolveVersion(profile, installed, releaseManifest, snapshotManifest).version);
        keep.insert(resolveVersion(profile, installed, nullptr, nullptr).version);
    }
    keep.erase(std::string());
    return keep;
}

std::vector<std::string> versionsToRemove(const std::vector<InstalledVersion>& installed,
                                          const std::set<std::string>& keep,
                                          const std::set<std::string>& inUse) {
    std::vector<std::string> remove;
    for (const InstalledVersion& version : installed) {
        if (keep.count(version.version) == 0 && inUse.count(version.version) == 0) {
            remove.push_back(version.version);
        }
    }
    return remove;
}

}  // namespace launcher
