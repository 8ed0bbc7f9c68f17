// The play bar along the bottom of the window: the profile selector with "New" and "Edit", the
// Play button with its progress and status line, and the account box. The button's label and
// the status line come from the launch, install and manifest state.
#include <algorithm>
#include <cmath>

#include "app/launcher_app.h"
#include "app/text.h"
#include "screens/screens.h"
#include "ui/palette.h"
#include "ui/widgets.h"

namespace launcher {

std::string LauncherApp::playLabel() {
    const InstallProgress* progress = foregroundInstall.get();
    switch (game.launchState) {
        case LaunchPhase::waiting: {
            if (progress == nullptr) return "Downloading";
            const int phase = progress->phase.load();
            if (phase == 1) return "Verifying...";
            if (phase == 2) return "Unpacking...";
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
    if (resolution.release != nullptr) return resolution.hasFallback ? "Update" : "Install";
    return "Play";
}

std::string LauncherApp::playStatus() {
    const InstallProgress* progress = foregroundInstall.get();
    switch (game.launchState) {
        case LaunchPhase::waiting:
            if (selfUpdateState == SelfUpdateState::Installing && progress != nullptr &&
                progress->total.load() == 0) {
                return "Waiting for the launcher's own update to finish";
            }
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
    if (!game.launchStatus.empty()) return game.launchStatus;
    if (pendingManifests > 0) return "Checking for updates...";
    if (backgroundInstall) {
        const InstallProgress& bg = *backgroundInstall;
        if (bg.phase.load() != 0 || bg.total.load() == 0) {
            return "Installing Brickwald " + backgroundVersion;
        }
        return "Downloading Brickwald " + backgroundVersion + ": " +
               formatSize(static_cast<std::uint64_t>(bg.done.load())) + " of " +
               formatSize(static_cast<std::uint64_t>(bg.total.load()));
    }
    const Resolution resolution = resolveSelected();
    if (resolution.release != nullptr) {
        return (resolution.hasFallback ? "Update to " : "Will download ") + resolution.version +
               " (" + formatSize(resolution.release->file.size) + ")";
    }
    if (!resolution.version.empty()) return "Ready to play Brickwald " + resolution.version;
    return isOnline() ? "No version available" : "Offline, and nothing is installed yet";
}

void LauncherApp::drawPlayBar() {
    const float w = ui.width;
    const float y0 = ui.height - kPlayBarHeight;
    const bool idle = game.launchState == LaunchPhase::idle;
    ui.fillRect({0, y0, w, kPlayBarHeight}, 0x15171BF4);
    ui.fillRect({0, y0, w, 1}, colourOutline);
    ui.fillRect({0, y0 + 1, w, 1}, colourDivider);

    // Profile selector, "New" and "Edit".
    ui.drawText(10, y0 + 6, "Profile", colourBody, TextStyle{1, true, false, 0});
    const Rect selector{10, y0 + 16, 150, 18};
    if (button(ui, selector, "", 1, idle)) {
        if (dropDownKind == DropDownKind::profiles) {
            dropDownKind = DropDownKind::closed;
        } else {
            dropDownKind = DropDownKind::profiles;
            dropDownAnchor = selector;
        }
    }
    ui.pushClip({13, y0 + 16, 132, 18});
    ui.drawText(16, y0 + 21, profiles.currentProfile().name, colourText,
                TextStyle{1, true, false, 0});
    ui.popClip();
    dropArrow(ui, 148, y0 + 23, true);
    if (button(ui, {10, y0 + 37, 73, 16}, "New")) {
        openProfileEditor(-1);
        page = Page::profiles;
    }
    if (button(ui, {87, y0 + 37, 73, 16}, "Edit")) {
        openProfileEditor(profiles.findProfile(profiles.currentProfile().name));
        page = Page::profiles;
    }

    // The Play button.
    const float gw = std::min(w - 360, 190.0f);
    const auto gx = static_cast<float>(roundUnits((w - gw) / 2));
    const Rect play{gx, y0 + 9, gw, 28};
    const bool busy = !idle || pendingManifests > 0 || signInState == SignInState::saved;
    InstallProgress* progress = foregroundInstall.get();
    const bool forPlayer = game.launchState == LaunchPhase::waiting && progress != nullptr;
    const bool pressed = button(ui, play, "", 1, !busy || forPlayer, buttonPrimary);
    if (forPlayer) {
        const std::int64_t total = progress->total.load();
        float f = 1;
        if (progress->phase.load() == 0 && total != 0) {
            f = static_cast<float>(static_cast<double>(progress->done.load()) /
                                   static_cast<double>(total));
        }
        f = std::clamp(f, 0.0f, 1.0f);
        ui.fillRect({gx + 3 + static_cast<float>(roundUnits((gw - 6) * f)), y0 + 12,
                     static_cast<float>(roundUnits((1 - f) * (gw - 6))), 22},
                    0x5A4018C0);
    }
    const std::string label = playLabel();
    TextStyle labelStyle{2, false, false, 1};
    if (ui.measureText(label, labelStyle) >= 0.6f * gw) labelStyle = TextStyle{1, false, true, 1};
    const auto scale = static_cast<float>(labelStyle.scale);
    float labelY = static_cast<float>(roundUnits(y0 + 23 - scale * ui.lineHeight / 2));
    if (labelStyle.scale == 2) labelY -= 1;
    if (!busy && ui.isHovered(play) && ui.input.mouseDown) labelY += 1;
    ui.drawText(static_cast<float>(roundUnits(gx + gw / 2)), labelY, label,
                !busy || forPlayer ? 0x2A1A04FF : colourDisabled, labelStyle);
    const bool enter = (ui.input.keys & keyEnter) != 0 && page != Page::profiles &&
                       !signInOverlay && dropDownKind == DropDownKind::closed;
    if (forPlayer && progress->phase.load() == 0 && !progress->cancel.load()) {
        if (ui.isHovered(play)) ui.setTooltip("Click to cancel the download");
        if (pressed) {
            progress->cancel = true;
            log.logInfo("Cancelling the download");
        }
    } else if (!busy && !signInOverlay && (pressed || enter)) {
        playSelected();
    }

    // The status line, shortened to fit with the whole text as its tooltip.
    const std::string full = playStatus();
    std::string status = full;
    const TextStyle statusStyle{1, true, false, 1};
    while (status.size() > 4 && ui.measureText(status, statusStyle) > w - 340) {
        status = status.substr(0, status.size() - 4) + "...";
    }
    const bool error = !game.launchStatus.empty() && idle;
    ui.drawText(w / 2, y0 + 42, status, error ? colourError : colourBody, statusStyle);
    if (status != full && ui.isHovered({0, y0 + 40, w, 12})) ui.setTooltip(full);

    // The account box, right-aligned.
    const float r = w - 10;
    const TextStyle right{1, true, false, 2};
    if (signInState == SignInState::signedOut) {
        ui.drawText(r, y0 + 8, "Not logged in", colourBody, right);
        if (button(ui, {r - 70, y0 + 30, 70, 20}, "Log in")) signInOverlay = true;
    } else {
        ui.drawText(r, y0 + 6, "Welcome, " + accountName, 0xFFFFFFFF, right);
        const char* line = signInState == SignInState::saved ? "Checking your login..."
                           : signInState == SignInState::signedIn
                               ? "Logged in"
                               : "Offline: servers won't let you in";
        ui.drawText(r, y0 + 18, line,
                    signInState == SignInState::savedOffline ? 0xFFD66BFF : 0x9CF0A8FF, right);
        if (button(ui, {r - 70, y0 + 34, 70, 18}, "Log out", 1, idle)) logout();
    }
}

}  // namespace launcher
