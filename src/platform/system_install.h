// Where the launcher installs itself for the current user, and its registration with the
// desktop: on Linux the freedesktop form (install folder $XDG_DATA_HOME/brickwald-launcher, a
// desktop entry in $XDG_DATA_HOME/applications that carries the version, and one on the desktop
// folder of xdg-user-dirs when that folder exists); on Windows the install folder under the user's
// programs folder, the Apps entry in the registry and the Start Menu and desktop shortcuts.
#pragma once

#include <filesystem>
#include <string>

namespace launcher::platform {

struct InstallPaths {
    std::filesystem::path installFolder;
    std::filesystem::path installedProgram;
    std::filesystem::path menuEntry;     // the menu entry (desktop file / Start Menu shortcut)
    std::filesystem::path desktopEntry;  // empty when the desktop folder is unknown
    bool known() const { return !installFolder.empty(); }
};

// The paths for the current user; all empty when the system cannot tell where to install.
InstallPaths installPaths();

// The version the installed copy registered (X-Brickwald-Version / DisplayVersion); empty when
// there is none or it cannot be read.
std::string installedVersion(const InstallPaths& paths);

// Writes the registration for `version`: the menu entry (put back when missing), and on a first
// install the desktop entry. `webSite` is the project's address (the Apps entry's link). False
// with a sentence in `error`.
bool registerApp(const InstallPaths& paths, const std::string& version, bool firstInstall,
                 const std::string& webSite, std::string& error);

// Deletes the menu and desktop entries (errors ignored) and the registration. False with a
// sentence in `error` when the registration could not be removed.
bool unregisterApp(const InstallPaths& paths, std::string& error);

// Deletes the installed program, then the install folder when nothing else is in it (the caller
// has removed the launcher's other files by their names; whatever else is there is the
// player's, and keeps the folder). `runningInside`: the running program is in the folder, which
// Windows does not allow to delete, so a waiting command deletes the program and then the empty
// folder after this process has ended; Linux deletes them at once. `folderLeft` is set when the
// folder stays because it holds other things (known at once on Linux only). False with a
// sentence in `error`.
bool removeInstallFolder(const InstallPaths& paths, bool runningInside, bool& folderLeft,
                         std::string& error);

// Removes the mark a browser puts on downloaded files (Windows: the Zone.Identifier stream;
// nothing elsewhere).
void removeDownloadMark(const std::filesystem::path& file);

}  // namespace launcher::platform
