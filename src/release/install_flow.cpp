/*
 * Set arithmetic that decides what can go from the versions folder; nothing is deleted here.
 * versionsToKeep gathers the protected version names, and versionsToRemove subtracts such a set,
 * plus the versions in use, from the installed list. partialsToKeep works the same way on download
 * keys, starting from the manifests.
 */
#include "release/install_flow.h"

#include "base/version.h"
#include "release/resumable_download.h"

namespace launcher {

std::set<std::string> versionsToKeep(const std::vector<std::string>& versionSettings,
                                     const std::vector<InstalledVersion>& installed,
                                     const Manifest* releaseManifest,
                                     const Manifest* snapshotManifest) {
    std::set<std::string> keep;
    for (const std::string& setting : versionSettings) {
        if (!isLatestWord(setting)) keep.insert(setting);
        keep.insert(resolveVersion(setting, installed, releaseManifest, snapshotManifest).version);
        // Asked without manifests, the setting can give another version than the line above, for
        // instance while a newer release is announced but not installed. Keeping both protects the
        // installed one meanwhile.
        keep.insert(resolveVersion(setting, installed, nullptr, nullptr).version);
    }
    keep.erase(std::string());
    return keep;
}

std::vector<std::string> versionsToRemove(const std::vector<InstalledVersion>& installed,
                                          const std::set<std::string>& keep,
                                          const std::set<std::string>& inUse) {
    std::vector<std::string> remove;
    for (const InstalledVersion& version : installed) {
        // Either set alone protects a version: with 1.0, 1.1 and 1.2 installed, `keep` {1.2} and
        // `inUse` {1.0}, only 1.1 is returned.
        if (keep.count(version.version) == 0 && inUse.count(version.version) == 0) {
            remove.push_back(version.version);
        }
    }
    return remove;
}

std::set<std::string> partialsToKeep(const std::vector<InstalledVersion>& installed,
                                     const Manifest* releaseManifest,
                                     const Manifest* snapshotManifest) {
    std::set<std::string> have;
    for (const InstalledVersion& version : installed)
        have.insert(version.version);
    std::set<std::string> keep;
    for (const Manifest* manifest : {releaseManifest, snapshotManifest}) {
        // A null manifest adds no keys, so two null ones give an empty set.
        if (manifest == nullptr) continue;
        for (const Release& release : manifest->releases) {
            if (have.contains(release.version)) continue;
            keep.insert(partialKey(release.file));
        }
    }
    return keep;
}

}  // namespace launcher
