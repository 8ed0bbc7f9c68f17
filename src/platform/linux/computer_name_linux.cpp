// The computer's name on Linux: gethostname.
#include <unistd.h>

#include "platform/computer_name.h"

namespace launcher::platform {

std::string computerName() {
    char name[256] = {};  // above HOST_NAME_MAX (64) with room for the terminator
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return std::string(name);
}

}  // namespace launcher::platform
