// Secure random numbers from the operating system.
#pragma once

#include <cstddef>
#include <string>

namespace launcher {

// Fills the buffer from the system generator. Never fails: when the system cannot give random
// bytes, the process ends with a message on standard error.
void secureRandom(void* buffer, std::size_t length);

// 12 lower-case hex digits from 6 random bytes: the suffix of temporary names.
std::string randomHex();

}  // namespace launcher
