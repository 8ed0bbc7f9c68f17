// Writes one release into a stand-in account service's releases folder, as publishers lay it
// out: <releases>/<folder>/release.json and <releases>/<folder>/files/<platform>/<file>.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "crypto/random.h"
#include "support/temp_dir.h"

namespace launcher::testing {

// The build file holds `bytes`.
inline void addServedRelease(const std::filesystem::path& releases, const std::string& folder,
                             const std::string& meta, const std::string& platform,
                             const std::string& file, const std::string& bytes) {
    const std::filesystem::path base = releases / folder;
    writeFile(base / "release.json", meta);
    writeFile(base / "files" / platform / file, bytes);
}

// The build file holds `size` random bytes, which are returned.
inline std::string addServedRelease(const std::filesystem::path& releases,
                                    const std::string& folder, const std::string& meta,
                                    const std::string& platform, const std::string& file,
                                    std::size_t size) {
    std::string bytes(size, '\0');
    secureRandom(bytes.data(), bytes.size());
    addServedRelease(releases, folder, meta, platform, file, bytes);
    return bytes;
}

#if defined(SAMPLE_RELEASES_SCRIPT) && defined(SAMPLE_GAME_PATH)
// The sample releases of the sample game (tools/account-service/make-sample-releases.sh), one
// folder a release ("game-1.0.0", ...) in `out`. False when the script failed.
inline bool makeSampleReleases(const std::filesystem::path& out) {
    const std::string command = std::string("bash '") + SAMPLE_RELEASES_SCRIPT + "' '" +
                                out.string() + "' '" + SAMPLE_GAME_PATH + "' >/dev/null";
    return std::system(command.c_str()) == 0;
}
#endif

}  // namespace launcher::testing
