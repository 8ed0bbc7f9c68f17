// The launcher's own version text. Kept apart from the other file helpers so that programs which
// never ask for it do not pull in the version rules.
#include "base/files.h"
#include "base/version.h"

namespace launcher {

namespace {

constexpr const char* kBuiltInVersion = "1.4.0";

}  // namespace

const std::string& launcherVersion() {
    // A function-local static: initialised once, and thread-safe by the language's rules.
    static const std::string version = isValidVersion(kBuiltInVersion) ? kBuiltInVersion : "dev";
    return version;
}

}  // namespace launcher
