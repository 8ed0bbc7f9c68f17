// The operating system's secure random generator.
#pragma once

#include <cstddef>

namespace launcher::platform {

// True when the whole buffer was filled.
bool systemRandom(void* buffer, std::size_t length);

// The name of the system call used, for the fatal message ("getrandom", "BCryptGenRandom").
const char* systemRandomName();

}  // namespace launcher::platform
