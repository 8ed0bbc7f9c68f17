// Secure random bytes from BCryptGenRandom with the system's preferred generator (no algorithm
// handle to open or keep). One call takes at most 4 GiB - 1 bytes, so longer requests are split.
#include <windows.h>

#include <bcrypt.h>

#include <cstdint>

#include "platform/system_random.h"

namespace launcher::platform {

bool systemRandom(void* buffer, std::size_t length) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (length > 0) {
        ULONG chunk = length > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<ULONG>(length);
        NTSTATUS status = ::BCryptGenRandom(nullptr, out, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (status < 0) return false;  // NT_SUCCESS is status >= 0
        out += chunk;
        length -= chunk;
    }
    return true;
}

const char* systemRandomName() {
    return "BCryptGenRandom";
}

}  // namespace launcher::platform
