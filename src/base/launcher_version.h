// The launcher's own version, built in (see launcher_version.cpp and src/base/CMakeLists.txt).
#pragma once

#include <string>

namespace launcher {

// The launcher's own version text: "1.4.0", or "dev" when the built-in text is not a valid
// version. Computed once.
const std::string& launcherVersion();

}  // namespace launcher
