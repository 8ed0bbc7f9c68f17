// Opening a web address or a folder with the system's default program.
#pragma once

#include <string>

namespace launcher::platform {

// Starts the system's opener with the target as one argument (never through a shell). False with
// an error text when it could not be started.
bool openWithSystem(const std::string& target, std::string& error);

}  // namespace launcher::platform
