// Opening a web address or a folder with the system's default program.
#pragma once

#include <filesystem>
#include <string>

namespace launcher::platform {

// Starts the system's opener with the target as one argument (never through a shell). False with
// an error text when it could not be started.
bool openWithSystem(const std::string& target, std::string& error);

// Opens a web address that no other user of this computer may see (the sign-in's address, with
// its state and challenge). Linux, where every user can read every process's command line: writes
// a page readable by this user only (0600, a new file) into the private runtime folder
// ($XDG_RUNTIME_DIR when it is this user's alone, else `fallbackFolder`) that sends the browser on
// to the address, and opens that page, so only its file name is on a command line. `page` names
// it, for the caller to delete once the browser has had time to read it. Windows, where only a
// process's own user can read its command line: opens the address itself, `page` stays empty.
// False with an error text.
bool openPrivately(const std::string& address, const std::filesystem::path& fallbackFolder,
                   std::filesystem::path& page, std::string& error);

}  // namespace launcher::platform
