// The launcher's own version text, from the build setting BRICKWALD_LAUNCHER_VERSION. Its own
// library (launcher_version) so that a program can be built with another version from the same
// sources (see src/base/CMakeLists.txt).
#include "base/launcher_version.h"

#include "base/version.h"

#ifndef BRICKWALD_LAUNCHER_VERSION
#define BRICKWALD_LAUNCHER_VERSION "dev"
#endif

namespace launcher {

const std::string& launcherVersion() {
    // A function-local static: initialised once, and thread-safe by the language's rules. Any
    // text that is not a valid version marks a development build.
    static const std::string version =
        isValidVersion(BRICKWALD_LAUNCHER_VERSION) ? BRICKWALD_LAUNCHER_VERSION : "dev";
    return version;
}

}  // namespace launcher
