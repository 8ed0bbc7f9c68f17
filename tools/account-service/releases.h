// The release catalogue: signed entries built from the releases folder.
//
// Layout of the folder (see README.md):
//     <releases>/<folder>/release.json                 kind, channel, version, title, notes,
//                                                      protocol, released_at, commit
//     <releases>/<folder>/files/<platform>/<file>      one build file per platform
//     <releases>/news.json                             optional: served as the news feed as is
// Each release's entry is built from release.json plus the build files' size and SHA-512, and
// signed with the release key. The folder is looked at again on every request; entries are
// rebuilt (and files hashed) only when a release's files change.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "release/release_entry.h"
#include "signing.h"

namespace launcher::service {

struct CatalogueBuild {
    std::string platform;
    std::string name;
    std::filesystem::path path;
};

struct CatalogueRelease {
    std::string folder;  // the release's folder name, part of its download addresses
    Release release;     // kind to files, plus the entry text, signature and key id
    std::vector<CatalogueBuild> builds;
};

class Releases {
public:
    explicit Releases(std::filesystem::path folder);

    // Reads the release signing key. False with an error sentence when it cannot be used.
    bool loadKey(const std::filesystem::path& keyFile, std::string& error);
    int keyId() const { return key_.keyId; }
    std::array<std::uint8_t, 32> publicKey() const;

    // Every good release, newest first. Releases whose files or metadata do not pass are left
    // out (and reported once on standard error).
    std::vector<CatalogueRelease> list();
    // The news feed file's text when the folder has one.
    bool newsFile(std::string& text) const;
    // The path of a build file named by its download address parts.
    bool buildFile(const std::string& folder, const std::string& platform, const std::string& name,
                   std::filesystem::path& path);

private:
    struct Cached {
        std::string fingerprint;  // sizes and times of release.json and the build files
        bool good = false;
        CatalogueRelease value;
    };
    bool build(const std::filesystem::path& dir, CatalogueRelease& out, std::string& error);
    std::string fingerprintOf(const std::filesystem::path& dir) const;

    const std::filesystem::path folder_;
    release_signing::SigningKey key_;
    std::mutex mutex_;
    std::map<std::string, Cached> cache_;  // by folder name
};

// True for names used in download addresses: letters, digits, "+", "-", ".", "_", 1 to 128
// bytes, not beginning with ".".
bool isSafeName(std::string_view name);

}  // namespace launcher::service
