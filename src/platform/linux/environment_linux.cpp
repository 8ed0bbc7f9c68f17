// Environment on Linux: variables are bytes, taken as UTF-8; HOME stands for the Windows
// per-user folders.
#include <cstdlib>

#include "platform/environment.h"

namespace launcher::platform {

std::optional<std::string> environmentVariable(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

std::vector<const char*> userFolderVariables() {
    return {"HOME"};
}

}  // namespace launcher::platform
