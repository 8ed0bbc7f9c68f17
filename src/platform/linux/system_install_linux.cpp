// The launcher's installation on Linux, in the freedesktop form.
//
// Implemented: the install folder $XDG_DATA_HOME/brickwald-launcher (default ~/.local/share/...),
// the menu entry $XDG_DATA_HOME/applications/brickwald-launcher.desktop carrying the version
// (X-Brickwald-Version), the desktop folder's entry when xdg-user-dirs names a desktop folder that
// exists (else ~/Desktop when it exists), written on a first install only, and the removal of
// both, of the installed program and of the install folder once nothing else is in it. Entries
// are written whole under a temporary name and renamed, and refused for a path with a control
// character. Left out: icons (the entries name none); a running program's file can be deleted
// here, so the program and the folder go at once.
#include <cstdio>
#include <fstream>
#include <system_error>

#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/system_install.h"
#include "platform/system_random.h"

namespace launcher::platform {

namespace fs = std::filesystem;

namespace {

constexpr const char* kEntryName = "brickwald-launcher.desktop";
constexpr const char* kVersionKey = "X-Brickwald-Version=";

fs::path homeFolder() {
    const std::optional<std::string> home = environmentVariable("HOME");
    if (!home || home->empty() || (*home)[0] != '/') return {};
    return fs::path(*home);
}

// An XDG base folder: the variable when it holds an absolute path, else HOME + fallback.
fs::path xdgFolder(const char* variable, const char* fallback) {
    const std::optional<std::string> value = environmentVariable(variable);
    if (value && !value->empty() && (*value)[0] == '/') return fs::path(*value);
    const fs::path home = homeFolder();
    return home.empty() ? fs::path() : home / fallback;
}

// The desktop folder as xdg-user-dirs names it (XDG_DESKTOP_DIR in user-dirs.dirs), else
// ~/Desktop; empty when that folder does not exist or is the home folder itself (no desktop).
fs::path desktopFolder() {
    const fs::path home = homeFolder();
    if (home.empty()) return {};
    fs::path folder = home / "Desktop";
    const fs::path config = xdgFolder("XDG_CONFIG_HOME", ".config");
    std::ifstream dirs(config / "user-dirs.dirs");
    std::string line;
    while (std::getline(dirs, line)) {
        const std::string key = "XDG_DESKTOP_DIR=\"";
        if (!line.starts_with(key) || line.size() < key.size() + 1 || line.back() != '"') continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.starts_with("$HOME")) {
            folder = fs::path(home.string() + value.substr(5));
        } else if (!value.empty() && value[0] == '/') {
            folder = fs::path(value);
        }
    }
    std::error_code ec;
    if (!fs::is_directory(folder, ec) || fs::equivalent(folder, home, ec)) return {};
    return folder;
}

// A value of a desktop entry's Exec key for one argument: quoted, with the characters the
// specification reserves escaped, then the backslashes doubled again for the string value.
std::string execArgument(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (char c : quoted) {
        if (c == '\\') value += '\\';
        value += c;
    }
    return value;
}

// A string value of a desktop entry: backslashes and line breaks escaped.
std::string entryString(const std::string& text) {
    std::string value;
    for (char c : text) {
        if (c == '\\') {
            value += "\\\\";
        } else if (c == '\n') {
            value += "\\n";
        } else {
            value += c;
        }
    }
    return value;
}

bool writeEntry(const fs::path& path, const std::string& text, std::string& error) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    unsigned long long salt = 0;
    systemRandom(&salt, sizeof salt);
    std::string name = path.filename().string();
    name.insert(0, 1, '.');
    name.append(1, '-').append(std::to_string(salt));
    const fs::path temporary = path.parent_path() / name;
    std::FILE* file = openFile(temporary, "wb");
    bool ok = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (file != nullptr && std::fclose(file) != 0) ok = false;
    if (ok) {
        // Desktop folders run only entries marked executable.
        fs::permissions(temporary,
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec,
                        ec);
        fs::rename(temporary, path, ec);
        ok = !ec;
    }
    if (!ok) {
        fs::remove(temporary, ec);
        error = "Could not write " + path.string();
    }
    return ok;
}

std::string entryText(const InstallPaths& paths, const std::string& version) {
    std::string text = "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=Brickwald\n";
    text += "Comment=Play Brickwald\n";
    text += "Exec=" + execArgument(paths.installedProgram.string()) + "\n";
    text += "Path=" + entryString(paths.installFolder.string()) + "\n";
    text += "Terminal=false\n";
    text += "Categories=Game;\n";
    text += std::string(kVersionKey) + entryString(version) + "\n";
    return text;
}

}  // namespace

InstallPaths installPaths() {
    InstallPaths paths;
    const fs::path data = xdgFolder("XDG_DATA_HOME", ".local/share");
    if (data.empty()) return paths;
    paths.installFolder = data / "brickwald-launcher";
    paths.installedProgram = paths.installFolder / "brickwald-launcher";
    paths.menuEntry = data / "applications" / kEntryName;
    const fs::path desktop = desktopFolder();
    if (!desktop.empty()) paths.desktopEntry = desktop / kEntryName;
    return paths;
}

std::string installedVersion(const InstallPaths& paths) {
    std::ifstream entry(paths.menuEntry);
    std::string line;
    while (std::getline(entry, line)) {
        if (line.starts_with(kVersionKey)) return line.substr(std::string(kVersionKey).size());
    }
    return {};
}

bool registerApp(const InstallPaths& paths, const std::string& version, bool firstInstall,
                 const std::string& /*webSite*/, std::string& error) {
    // Each value must stay on its line: a line break in a path would add a key of its own.
    for (const std::string& value :
         {paths.installedProgram.string(), paths.installFolder.string(), version}) {
        for (const char c : value) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                error = "Could not write " + paths.menuEntry.filename().string() +
                        ": the install path holds a control character";
                return false;
            }
        }
    }
    const std::string text = entryText(paths, version);
    if (!writeEntry(paths.menuEntry, text, error)) return false;
    std::error_code ec;
    // The desktop's entry is made once; an existing one follows the version, a removed one
    // stays removed.
    if (!paths.desktopEntry.empty() && (firstInstall || fs::exists(paths.desktopEntry, ec))) {
        if (!writeEntry(paths.desktopEntry, text, error)) return false;
    }
    return true;
}

bool unregisterApp(const InstallPaths& paths, std::string& error) {
    std::error_code ec;
    if (!paths.desktopEntry.empty()) fs::remove(paths.desktopEntry, ec);
    fs::remove(paths.menuEntry, ec);
    if (ec && fs::exists(paths.menuEntry)) {
        error = "Could not remove the launcher's menu entry: " + ec.message();
        return false;
    }
    // The applications folder goes too when nothing else is in it.
    fs::remove(paths.menuEntry.parent_path(), ec);
    return true;
}

bool removeInstallFolder(const InstallPaths& paths, bool /*runningInside*/, bool& folderLeft,
                         std::string& error) {
    folderLeft = false;
    std::error_code ec;
    fs::remove(paths.installedProgram, ec);
    if (ec) {
        error = "Could not remove " + paths.installedProgram.string() + ": " + ec.message();
        return false;
    }
    // Only an empty folder goes: what is left in it is not the launcher's.
    if (!fs::is_empty(paths.installFolder, ec) || ec) {
        folderLeft = !ec;
        if (ec) error = "Could not remove " + paths.installFolder.string() + ": " + ec.message();
        return !ec;
    }
    fs::remove(paths.installFolder, ec);
    if (ec) {
        error = "Could not remove " + paths.installFolder.string() + ": " + ec.message();
        return false;
    }
    return true;
}

void removeDownloadMark(const fs::path& /*file*/) {}

}  // namespace launcher::platform
