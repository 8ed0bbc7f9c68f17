// Sample releases of the sample game for the stand-in account service: every version made once
// into `root`/all by make-sample-releases.sh (SAMPLE_RELEASES_SCRIPT, packing SAMPLE_GAME_PATH),
// and the folder the service serves, `root`/served, which holds only the versions published so
// far. The test's CMake defines the paths (brickwald_uses_sample_releases). POSIX only.
#pragma once

#ifndef _WIN32

#include <filesystem>
#include <string>
#include <vector>

#include "base/files.h"
#include "support/run_program.h"

namespace launcher::testing {

class SampleReleases {
public:
    // Makes every sample release and an empty served folder under `root`; false when the script
    // failed.
    bool make(const std::filesystem::path& root) {
        root_ = root;
        if (runProgram({"bash", SAMPLE_RELEASES_SCRIPT, toUtf8(root / "all"), SAMPLE_GAME_PATH},
                       {.outputPath = kDiscard}) != 0) {
            return false;
        }
        std::filesystem::create_directories(served());
        return true;
    }

    // Makes one sample release visible to the service.
    void publish(const std::string& version) const {
        std::filesystem::copy(root_ / "all" / ("game-" + version), served() / ("game-" + version),
                              std::filesystem::copy_options::recursive);
    }

    std::filesystem::path served() const { return root_ / "served"; }

    // The service's arguments for the served folder and the development signing key.
    std::vector<std::string> serviceArgs() const {
        return {"--releases", toUtf8(served()), "--key", DEV_KEY_FILE};
    }

private:
    std::filesystem::path root_;
};

}  // namespace launcher::testing

#endif  // _WIN32
