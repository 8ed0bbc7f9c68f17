/*
 * Wraps the platform's generator so that callers need no error path: secureRandom aborts rather
 * than return with the buffer unfilled, and randomHex builds on it.
 */
#include "crypto/random.h"

#include <cstdio>
#include <cstdlib>

#include "crypto/encoding.h"
#include "platform/system_random.h"

namespace launcher {

void secureRandom(void* buffer, std::size_t length) {
    if (!platform::systemRandom(buffer, length)) {
        std::fprintf(stderr, "No secure random numbers (%s failed)\n",
                     platform::systemRandomName());
        std::abort();
    }
}

std::string randomHex() {
    std::uint8_t bytes[6];
    secureRandom(bytes, sizeof bytes);
    return toHex(Bytes(bytes, sizeof bytes));
}

}  // namespace launcher
