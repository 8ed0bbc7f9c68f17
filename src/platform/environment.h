// Environment variables and the per-user folders the data folder is derived from.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace launcher::platform {

// The value of an environment variable as UTF-8, or nothing when it is not set.
std::optional<std::string> environmentVariable(const char* name);

// The variables naming a per-user folder, in the order they are tried for the data folder:
// HOME on Linux; APPDATA, then USERPROFILE on Windows.
std::vector<const char*> userFolderVariables();

}  // namespace launcher::platform
