/*
 * Gets the name from gethostname, withholding the buffer's last byte so that a terminating zero
 * always remains.
 */
#include <unistd.h>

#include <climits>
#include <cstring>

#include "platform/device_name.h"

namespace launcher::platform {

std::string computerName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return std::string(name, strnlen(name, sizeof name - 1));
}

}  // namespace launcher::platform
