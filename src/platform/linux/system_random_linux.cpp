// Secure random bytes from getrandom(2), which blocks only until the kernel's pool is first
// seeded and never returns short reads of up to 256 bytes; longer requests are looped.
#include <sys/random.h>

#include <cerrno>
#include <cstdint>

#include "platform/system_random.h"

namespace launcher::platform {

bool systemRandom(void* buffer, std::size_t length) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (length > 0) {
        ssize_t got = getrandom(out, length, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        out += got;
        length -= static_cast<std::size_t>(got);
    }
    return true;
}

const char* systemRandomName() {
    return "getrandom";
}

}  // namespace launcher::platform
