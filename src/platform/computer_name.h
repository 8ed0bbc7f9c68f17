// The name of this computer, for the device name shown in the account's list of sign-ins.
#pragma once

#include <string>

namespace launcher::platform {

// The computer's name as UTF-8 (gethostname / GetComputerNameW), or empty text when the system
// does not give one.
std::string computerName();

}  // namespace launcher::platform
