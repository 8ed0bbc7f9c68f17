// The launcher's installation of itself and its uninstall. The system installation (install
// folder, desktop entries) is not built yet: both report that the install paths are unknown.
#pragma once

#include <optional>

namespace launcher {

class LauncherApp;

// Runs before the single-instance check. Nothing: go on; a value: end the run with that code.
std::optional<int> selfInstall(LauncherApp& app);

// --uninstall: 0 when the launcher was removed, 1 when refused, cancelled or failed.
int uninstallLauncher(LauncherApp& app, bool ask);

}  // namespace launcher
