/*
 * Lists the game versions found on disk and settles, for one version setting, whether to play an
 * installed copy or download a release. scanInstalledVersions returns its list newest first, and
 * resolveVersion depends on that order, as it takes the first entry that fits. The manifests must
 * be sorted the same way, since only their front release is considered for the "latest" words.
 * Nothing is kept between calls, and the release pointer in a result points into the caller's
 * manifest.
 */
#include "release/manifests.h"

#include <algorithm>
#include <system_error>

#include "base/files.h"
#include "base/version.h"
#include "platform/names.h"

namespace launcher {

namespace {

// The ordering of releases applied to installed versions.
bool isNewerInstalled(const InstalledVersion& a, const InstalledVersion& b) {
    // Only the three fields that isNewerRelease compares are filled in.
    Release ra, rb;
    ra.protocol = a.protocol;
    ra.version = a.version;
    ra.releasedAt = a.released_at;
    rb.protocol = b.protocol;
    rb.version = b.version;
    rb.releasedAt = b.released_at;
    return isNewerRelease(ra, rb);
}

const Release* firstRelease(const Manifest* manifest) {
    if (manifest == nullptr || manifest->releases.empty()) return nullptr;
    return &manifest->releases.front();
}

const Release* findRelease(const Manifest* manifest, const std::string& version) {
    if (manifest == nullptr) return nullptr;
    for (const Release& release : manifest->releases) {
        if (release.version == version) return &release;
    }
    return nullptr;
}

bool isInstalled(const std::vector<InstalledVersion>& installed, const std::string& version) {
    return std::any_of(installed.begin(), installed.end(),
                       [&](const InstalledVersion& v) { return v.version == version; });
}

}  // namespace

std::vector<InstalledVersion> scanInstalledVersions(const std::filesystem::path& versionsDir) {
    std::vector<InstalledVersion> list;
    std::error_code ec;
    std::filesystem::directory_iterator it(versionsDir, ec);
    if (ec) return list;
    // A failed increment ends the scan with the versions found so far. Errors on a single entry go
    // to entryError, so they skip only that folder.
    for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const std::filesystem::path folder = it->path();
        std::error_code entryError;
        if (!it->is_directory(entryError)) continue;
        const std::string name = toUtf8(folder.filename());
        if (!isValidVersion(name)) continue;
        if (!std::filesystem::exists(folder / platform::gameProgramName(), entryError)) continue;

        InstalledVersion version;
        version.version = name;
        // Defaults for a folder without a usable entry file: "1.2.0" counts as a release,
        // "1.2.0-rc1" as a snapshot.
        version.channel = name.find_first_of("-+") == std::string::npos ? "release" : "snapshot";
        version.protocol = legacyProtocol(name);
        version.folder = folder;

        std::string text;
        std::string unread;  // a version without its entry file is listed by name alone
        Release entry;
        // An entry that names another version is ignored, so a copied entry file cannot relabel
        // this folder.
        if (readFileLimited(folder / kEntryFileName, kMaxEntryFileBytes, text, unread) &&
            parseReleaseEntry(text, entry) && entry.version == name) {
            version.channel = entry.channel;
            version.title = entry.title;
            version.released_at = entry.releasedAt;
            version.notes = entry.notes;
            if (entry.protocol >= 1) version.protocol = entry.protocol;
        }
        list.push_back(std::move(version));
    }
    std::stable_sort(list.begin(), list.end(), isNewerInstalled);
    return list;
}

Resolution resolveVersion(const std::string& wanted, const std::vector<InstalledVersion>& installed,
                          const Manifest* releaseManifest, const Manifest* snapshotManifest) {
    Resolution resolution;
    if (!isLatestWord(wanted)) {
        resolution.version = wanted;
        if (isInstalled(installed, wanted)) {
            resolution.installed = true;
            return resolution;
        }
        const Release* found = findRelease(releaseManifest, wanted);
        // A version listed in both manifests resolves to the snapshot manifest's release.
        if (const Release* snapshot = findRelease(snapshotManifest, wanted)) found = snapshot;
        if (found != nullptr) {
            resolution.release = found;
        } else {
            resolution.version.clear();
        }
        return resolution;
    }

    const bool snapshots = wanted == kLatestSnapshot;
    const Release* m = firstRelease(releaseManifest);
    if (snapshots) {
        const Release* s = firstRelease(snapshotManifest);
        if (s != nullptr && (m == nullptr || isNewerRelease(*s, *m))) m = s;
    }
    const InstalledVersion* i = nullptr;
    for (const InstalledVersion& candidate : installed) {
        if (snapshots || candidate.channel == "release") {
            i = &candidate;
            break;
        }
    }

    if (m == nullptr && i == nullptr) return resolution;
    bool takeManifest = m != nullptr;
    if (m != nullptr && i != nullptr) {
        // On equal rank the later release time wins, but only between different version strings:
        // an installed 1.2.0 is kept when the manifest lists 1.2.0 with a later time.
        const int c = compareReleases(m->protocol, m->version, i->protocol, i->version);
        takeManifest =
            c == 1 || (c == 0 && m->version != i->version && m->releasedAt > i->released_at);
    }
    if (!takeManifest) {
        resolution.version = i->version;
        resolution.installed = true;
        return resolution;
    }
    resolution.version = m->version;
    // The loop above may have passed over this very version, such as a folder marked snapshot when
    // "latest-release" is wanted; it is then played, not downloaded again.
    if (isInstalled(installed, m->version)) {
        resolution.installed = true;
    } else {
        resolution.release = m;
        resolution.hasFallback = i != nullptr;
    }
    return resolution;
}

}  // namespace launcher
