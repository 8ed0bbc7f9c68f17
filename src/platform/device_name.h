// The name of this computer, as the system knows it.
#pragma once

#include <string>

namespace launcher::platform {

// The computer's name as UTF-8 (gethostname / GetComputerNameW), or empty text when the system
// gives none. Not cleaned or shortened.
std::string computerName();

}  // namespace launcher::platform
