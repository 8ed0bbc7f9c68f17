// The launcher's installation of itself and its uninstall: which copy runs, bringing the install
// up to date, handing over to the installed copy, and removing what the install made (never the
// data folder).
#include "app/self_install.h"

#include <SDL.h>

#include <chrono>
#include <cstddef>
#include <string_view>
#include <system_error>
#include <thread>

#include "app/launcher_app.h"
#include "base/files.h"
#include "base/text.h"
#include "base/version.h"
#include "crypto/random.h"
#include "launch/game_args.h"
#include "launch/game_launch.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/font_licence.h"
#include "platform/process.h"
#include "platform/self_program.h"
#include "platform/single_instance.h"
#include "profiles/profile_store.h"
#include "release/launcher_update.h"
#include "settings/build_settings.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFontLicenceName = "Brickfont-OFL.txt";
constexpr const char* kUninstallTitle = "Uninstall Brickwald";

enum class InstallDecision { firstInstall, alreadyInstalled, update, handOver };

bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

// Errors are ignored: the licence text is a courtesy beside the program, never a reason to fail.
void writeFontLicence(const fs::path& folder) {
    const std::string_view text = platform::fontLicenceText();
    if (text.empty()) return;
    std::string error;
    (void)writeFileAtomically(folder / kFontLicenceName, text, error);
}

// The environment the installed copy starts with: the promise of a version is kept only for a
// copy this launcher just put there, and a copy started by a launcher waits for its lock.
std::vector<std::string> handOverEnvironment(bool clearPromise, bool startedByLauncher) {
    std::vector<std::string> environment = platform::currentEnvironment();
    const std::string promise = std::string(kLauncherUpdatedToVariable) + "=";
    const std::string wait = std::string(kLauncherWaitVariable) + "=";
    std::erase_if(environment, [&](const std::string& entry) {
        return (clearPromise && entry.starts_with(promise)) || entry.starts_with(wait);
    });
    if (startedByLauncher) environment.push_back(wait + "1");
    return environment;
}

// Logs a message of the uninstall and, when asking, shows it in a message box too.
void tellUninstall(LauncherApp& app, bool ask, const std::string& text, bool error) {
    if (error) {
        app.log.logError(text);
    } else {
        app.log.logInfo(text);
    }
    if (ask) {
        SDL_ShowSimpleMessageBox(error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION,
                                 kUninstallTitle, text.c_str(), nullptr);
    }
}

// True when `inner` is the folder `outer` or lies inside it, as the file system sees them (links
// followed, letter case as the system compares it). `outer` exists; `inner` need not.
bool isInsideFolder(const fs::path& inner, const fs::path& outer) {
    std::error_code ec;
    for (fs::path at = fs::absolute(inner, ec).lexically_normal(); !at.empty();
         at = at.parent_path()) {
        if (fs::exists(at, ec) && fs::equivalent(at, outer, ec)) return true;
        if (at == at.parent_path()) break;
    }
    return false;
}

// Why the uninstall must leave everything as it is: the data folder, or a profile's game folder,
// lies inside the install folder, where removing the folder would take worlds with it. Empty when
// nothing is in the way.
std::string worldsInside(LauncherApp& app, const fs::path& installFolder) {
    std::error_code ec;
    if (!fs::is_directory(installFolder, ec)) return {};
    const std::string where = " is inside the install folder " + toUtf8(installFolder) +
                              ", so the uninstall removes nothing: your worlds stay where they "
                              "are. Move ";
    if (isInsideFolder(app.dataDir, installFolder)) {
        return "The data folder " + toUtf8(app.dataDir) + where +
               "the data folder out of it, then uninstall again.";
    }
    ProfileStore profiles;
    profiles.loadProfiles(app.profilesFile);
    for (const Profile& profile : profiles.profiles) {
        const fs::path folder = gameFolderFor(profile, app.dataDir);
        if (isInsideFolder(folder, installFolder)) {
            return "The game folder " + toUtf8(folder) + " of the profile " + profile.name + where +
                   "the game folder out of it, then uninstall again.";
        }
    }
    return {};
}

// The uninstall question; true only for "Uninstall".
bool confirmUninstall(const fs::path& dataDir) {
    const std::string text =
        "Uninstall the Brickwald launcher?\n\nYour worlds, settings and the game it downloaded "
        "stay in\n" +
        toUtf8(dataDir) + "\nfor when you install it again. To delete them, delete that folder.";
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Uninstall"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Cancel"},
    };
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_WARNING;
    box.title = kUninstallTitle;
    box.message = text.c_str();
    box.numbuttons = 2;
    box.buttons = buttons;
    int chosen = -1;
    if (SDL_ShowMessageBox(&box, &chosen) != 0) return false;
    return chosen == 1;
}

}  // namespace

bool installLauncherCopy(const fs::path& program, const platform::InstallPaths& paths,
                         const std::string& version, bool firstInstall, std::string& error) {
    std::error_code ec;
    fs::create_directories(paths.installFolder, ec);
    if (ec) {
        error = "Could not make " + toUtf8(paths.installFolder) + ": " + ec.message();
        return false;
    }
    const fs::path temporary =
        paths.installFolder / (std::string(kLauncherUpdatePrefix) + "install-" + randomHex());
    fs::copy_file(program, temporary, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        error =
            "Could not copy the launcher into " + toUtf8(paths.installFolder) + ": " + ec.message();
        fs::remove(temporary, ec);
        return false;
    }
    platform::removeDownloadMark(temporary);
    // The copy reaches the disk before it takes the program's name (replaceRunningLauncher
    // commits it too): after a power cut the name holds a whole launcher, old or new.
    if (std::string why; !commitFileContents(temporary, why)) {
        error = "Could not copy the launcher into " + toUtf8(paths.installFolder) +
                ": it could not be written to the disk (" + why + ")";
        fs::remove(temporary, ec);
        return false;
    }
    if (fs::exists(paths.installedProgram, ec)) {
        if (!replaceRunningLauncher(paths.installedProgram, temporary, error)) {
            fs::remove(temporary, ec);
            return false;
        }
    } else {
        fs::rename(temporary, paths.installedProgram, ec);
        if (ec) {
            error = "Could not put the launcher in place: " + ec.message();
            fs::remove(temporary, ec);
            return false;
        }
        platform::syncFolder(paths.installFolder);
    }
    writeFontLicence(paths.installFolder);
    return platform::registerApp(paths, version, firstInstall, builtInWebUrl(), error);
}

std::optional<int> selfInstall(LauncherApp& app) {
    const bool installMode = app.options.installMode;
    const std::string& version = app.selfUpdate.view().launcherVersion;
    const std::optional<int> goOn;
    if (!installMode && (app.options.noInstall || version == "dev")) return goOn;
    if (!isValidVersion(version)) {
        app.log.logError("This launcher's version isn't one: it won't install");
        return installMode ? std::optional<int>(2) : goOn;
    }
    const platform::InstallPaths paths = platform::installPaths();
    const fs::path program = platform::ownProgramPath();
    if (!paths.known() || program.empty()) {
        app.log.logError("Can't tell where to install the launcher: it runs from here");
        return installMode ? std::optional<int>(1) : goOn;
    }
    // The folder's path goes into the menu entry, whose lines other programs read: a line break
    // in it (from XDG_DATA_HOME, say) would add a line of someone else's choosing.
    if (const std::string folder = toUtf8(paths.installFolder); !isPlainText(folder)) {
        app.log.logError("The install folder's path " + visibleText(folder) +
                         " holds a line break, another control character or bytes that are not "
                         "UTF-8: the launcher won't install there" +
                         (installMode ? "" : " (it runs from here)"));
        return installMode ? std::optional<int>(1) : goOn;
    }

    // A swap of the installed copy cut short between its renames left only its ".old" file.
    if (restoreInterruptedSwap(paths.installedProgram)) {
        app.log.logInfo("Put back the installed launcher that an interrupted update moved aside");
    }
    const std::string installed = platform::installedVersion(paths);
    std::error_code ec;
    InstallDecision decision = InstallDecision::handOver;
    if (!fs::exists(paths.installedProgram, ec)) {
        decision = InstallDecision::firstInstall;
    } else if (sameFile(program, paths.installedProgram)) {
        decision = InstallDecision::alreadyInstalled;
    } else if (!isValidVersion(installed) || compareVersions(version, installed) > 0) {
        decision = InstallDecision::update;
    }

    if (decision == InstallDecision::alreadyInstalled) {
        std::string error;
        if (!platform::registerApp(paths, version, false, builtInWebUrl(), error)) {
            app.log.logError(error);
        }
        return installMode ? std::optional<int>(0) : goOn;
    }
    if (decision == InstallDecision::handOver) {
        app.log.logInfo("Launcher " + installed + " is installed in " +
                        toUtf8(paths.installFolder) + ": starting it");
    } else {
        if (decision == InstallDecision::firstInstall) {
            app.log.logInfo("Installing the launcher in " + toUtf8(paths.installFolder));
        } else {
            app.log.logInfo("Updating the installed launcher from " +
                            (installed.empty() ? std::string("?") : installed) + " to " + version);
        }
        std::string error;
        if (!installLauncherCopy(program, paths, version, decision == InstallDecision::firstInstall,
                                 error)) {
            app.log.logError("Could not install the launcher: " + error +
                             (installMode ? "" : " (it runs from here)"));
            return installMode ? std::optional<int>(1) : goOn;
        }
    }
    if (installMode) return 0;

    // Hand over to the installed copy.
    const bool promised = platform::environmentVariable(kLauncherUpdatedToVariable).has_value();
    const bool startedByLauncher =
        promised || platform::environmentVariable(kLauncherWaitVariable).has_value();
    if (promised) {
        // The launcher that started this one may still be ending beside it.
        const fs::path old = oldLauncherPath(program);
        for (int round = 0; round < 20; ++round) {
            if (!cleanUpOldLaunchers(program) || !fs::exists(old, ec)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    const std::vector<std::string> environment =
        handOverEnvironment(decision == InstallDecision::handOver, startedByLauncher);
    std::string error;
    if (platform::startDetached(paths.installedProgram, app.options.arguments, environment,
                                paths.installFolder, error)) {
        return 0;
    }
    app.log.logError("Could not start the installed launcher: " + error + " (it runs from here)");
    return goOn;
}

int uninstallLauncher(LauncherApp& app, bool ask) {
    const platform::InstallPaths paths = platform::installPaths();
    if (!paths.known()) {
        tellUninstall(app, ask, "Can't tell where the launcher is installed", true);
        return 1;
    }
    {
        platform::SingleInstance guard;
        if (guard.tryAcquire(instanceKey(resolvedFolder(app.dataDir)), 0) ==
            platform::InstanceClaim::busy) {
            tellUninstall(app, ask,
                          "The Brickwald launcher is open: close it (and the game), then "
                          "uninstall it again.",
                          true);
            return 1;
        }
    }
    if (const std::string inTheWay = worldsInside(app, paths.installFolder); !inTheWay.empty()) {
        tellUninstall(app, ask, inTheWay, true);
        return 1;
    }
    if (ask && !confirmUninstall(app.dataDir)) return 1;

    std::string error;
    if (!platform::unregisterApp(paths, error)) {
        tellUninstall(app, ask, error, true);
        return 1;
    }
    std::error_code ec;
    bool folderLeft = false;
    if (fs::exists(paths.installFolder, ec)) {
        // What the install wrote besides the program, by its exact names; anything else in the
        // folder is the player's and keeps it.
        for (const std::string& name :
             {std::string(kFontLicenceName), std::string(kFontLicenceName) + ".tmp"}) {
            const fs::path file = paths.installFolder / name;
            if (!fs::is_directory(fs::symlink_status(file, ec))) fs::remove(file, ec);
        }
        removeUpdateLeftovers(paths.installedProgram);
        const fs::path program = platform::ownProgramPath();
        const bool runningInside =
            !program.empty() && sameFile(program.parent_path(), paths.installFolder);
        if (!platform::removeInstallFolder(paths, runningInside, folderLeft, error)) {
            tellUninstall(app, ask, error, true);
            return 1;
        }
    }
    std::string done = "The Brickwald launcher is uninstalled. Your worlds are still in " +
                       toUtf8(app.dataDir) + ".";
    if (folderLeft) {
        // Appended in place (GCC 12 at -O3 takes "\n" + text for overlapping copies).
        done += '\n';
        done += toUtf8(paths.installFolder);
        done += " holds files that are not the launcher's: it stays, with them.";
    }
    tellUninstall(app, ask, done, false);
    return 0;
}

}  // namespace launcher
