// The launcher's installation of itself for the current user, and its uninstall. Where it
// installs and how it registers with the desktop is the platform's (platform/system_install.h);
// the decisions (install, update, hand over) and the messages are here.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/system_install.h"

namespace launcher {

class LauncherApp;

// Runs before the single-instance check. Nothing: go on; a value: end the run with that code.
std::optional<int> selfInstall(LauncherApp& app);

// Copies the running program into the install folder (replacing an installed copy through the
// launcher swap), puts the font licence beside it and registers the install.
bool installLauncherCopy(const std::filesystem::path& program, const platform::InstallPaths& paths,
                         const std::string& version, bool firstInstall, std::string& error);

// --uninstall: 0 when the launcher was removed, 1 when refused, cancelled or failed.
int uninstallLauncher(LauncherApp& app, bool ask);

}  // namespace launcher
