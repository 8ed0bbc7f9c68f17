// The play button's label and the status line under it, from the launch, install and manifest
// state.
#include "app/launcher_app.h"
#include "app/text.h"

namespace launcher {

// The launch phase decides first; only an idle launcher looks at what the selected profile
// resolves to.
std::string LauncherApp::playLabel() {
    const InstallProgress* progress = foregroundInstall.get();
    switch (game.launchState) {
        case LaunchPhase::waiting: {
            if (progress == nullptr) return "Downloading";
            const int phase = progress->phase.load();
            if (phase == 1) return "Verifying...";
            if (phase == 2) return "Unpacking...";
            // At least 1, so a total that is still 0 shows 0% instead of dividing by zero.
            // Multiplying before dividing keeps the integer result useful: 12 of 48 gives 1200 /
            // 48 = 25.
            const std::int64_t total = std::max<std::int64_t>(progress->total.load(), 1);
            return "Downloading " + std::to_string(progress->done.load() * 100 / total) + "%";
        }
        case LaunchPhase::preparing:
            return "Starting...";
        case LaunchPhase::running:
            return "Playing";
        case LaunchPhase::idle:
            break;
    }
    const Resolution resolution = resolveSelected();
    // A release here means something has to be downloaded first; the fallback only decides the
    // word.
    if (resolution.release != nullptr) return resolution.hasFallback ? "Update" : "Install";
    return "Play";
}

// Works from the most pressing state down, and the first that applies supplies the line: launch
// phase, stored message, manifest check, background download, then the selected version.
std::string LauncherApp::playStatus() {
    const InstallProgress* progress = foregroundInstall.get();
    switch (game.launchState) {
        case LaunchPhase::waiting:
            // The total is still 0 before the download's size is set, and during the launcher's
            // own update that is shown as waiting for it.
            if (selfUpdateState == SelfUpdateState::Installing && progress != nullptr &&
                progress->total.load() == 0) {
                return "Waiting for the launcher's own update to finish";
            }
            // Covers a missing progress object too, so the byte counts below can be read without
            // another check.
            if (progress == nullptr || progress->phase.load() != 0) {
                return "Installing Brickwald " + game.launchVersion;
            }
            return "Downloading " + game.launchVersion + ": " +
                   formatSize(static_cast<std::uint64_t>(progress->done.load())) + " of " +
                   formatSize(static_cast<std::uint64_t>(progress->total.load()));
        case LaunchPhase::preparing:
            return "Getting your player certificate";
        case LaunchPhase::running:
            return "Playing Brickwald " + game.launchVersion;
        case LaunchPhase::idle:
            break;
    }
    // A stored message hides everything below it until it is emptied.
    if (!game.launchStatus.empty()) return game.launchStatus;
    if (pendingManifests > 0) return "Checking for updates...";
    if (backgroundInstall) {
        const InstallProgress& bg = *backgroundInstall;
        // With no total yet, "0 of 0" would say nothing, so the line leaves the sizes out.
        if (bg.phase.load() != 0 || bg.total.load() == 0) {
            return "Installing Brickwald " + backgroundVersion;
        }
        return "Downloading Brickwald " + backgroundVersion + ": " +
               formatSize(static_cast<std::uint64_t>(bg.done.load())) + " of " +
               formatSize(static_cast<std::uint64_t>(bg.total.load()));
    }
    const Resolution resolution = resolveSelected();
    // Checked before the plain version, since a resolution with a release names a version still to
    // be fetched, not one ready to play.
    if (resolution.release != nullptr) {
        return (resolution.hasFallback ? "Update to " : "Will download ") + resolution.version +
               " (" + formatSize(resolution.release->file.size) + ")";
    }
    if (!resolution.version.empty()) return "Ready to play Brickwald " + resolution.version;
    return isOnline() ? "No version available" : "Offline, and nothing is installed yet";
}

}  // namespace launcher
