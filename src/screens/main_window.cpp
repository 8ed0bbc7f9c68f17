// The main window: backdrop, Escape, the modal gate, the page, the sidebar, the play bar, the
// open drop-down and the sign-in overlay, drawn in that order every frame.
#include <string>

#include "app/launcher_app.h"
#include "screens/screens.h"
#include "ui/palette.h"
#include "ui/widgets.h"

namespace launcher {

namespace {

struct NavEntry {
    const char* label;
    Page page;
};
constexpr NavEntry kNavigation[] = {
    {"News", Page::news}, {"Skin", Page::skin}, {"Profiles", Page::profiles}, {"Log", Page::log}};

// A page whose screen is not built yet: its area with its title.
void drawPageTitle(Ui& ui, const Rect& r, const char* title) {
    const TextStyle style{1, true, true, 0};
    ui.drawText(r.x + 16, r.y + 14, title, 0xFFFFFFFF, style);
}

}  // namespace

InputState blankInput(const InputState& input) {
    InputState blank;
    blank.mouseDown = input.mouseDown;
    blank.clicks = input.clicks;
    blank.shift = input.shift;
    return blank;
}

std::string LauncherApp::versionLabel(const std::string& setting) const {
    if (setting == "latest-release") {
        std::string newest;
        if (releaseManifest && !releaseManifest->releases.empty()) {
            newest = releaseManifest->releases.front().version;
        }
        if (newest.empty()) {
            for (const InstalledVersion& v : installed) {
                if (v.channel == "release") {
                    newest = v.version;
                    break;
                }
            }
        }
        return newest.empty() ? "Latest release" : "Latest release (" + newest + ")";
    }
    if (setting == "latest-snapshot") return "Latest snapshot";
    return "Brickwald " + setting;
}

void LauncherApp::drawMainWindow() {
    ui.fillRect({0, 0, ui.width, ui.height}, colourBackground);
    drawBackdrop(ui, backgrounds, elapsed);

    if (appKeys.escapePressed) {
        if (dropDownKind != DropDownKind::closed) {
            dropDownKind = DropDownKind::closed;
        } else if (signInOverlay) {
            cancelSignIn();
            signInOverlay = false;
            playAfterSignIn = false;
        } else if (page == Page::profiles || page == Page::skin) {
            page = Page::news;
        }
        appKeys.escapePressed = false;
    }

    const bool dropDownWasOpen = dropDownKind != DropDownKind::closed;
    const bool modal = signInOverlay || dropDownWasOpen;
    const InputState realInput = ui.input;
    if (modal) ui.input = blankInput(realInput);
    ui.overlayOpen = modal;

    const Rect content = contentRect(ui);
    switch (page) {
        case Page::news:
            drawPageTitle(ui, content, "News");
            break;
        case Page::log:
            drawPageTitle(ui, content, "Log");
            break;
        case Page::skin:
            drawPageTitle(ui, content, "Skin");
            break;
        case Page::profiles:
            drawProfileEditor(content);
            break;
    }
    drawSidebar();
    drawPlayBar();

    ui.input = realInput;
    ui.overlayOpen = false;
    if (dropDownKind != DropDownKind::closed) {
        if (!dropDownWasOpen) {
            // The click that opened the list must not also pick the entry under the pointer.
            ui.input.mousePressed = false;
            ui.input.mouseReleased = false;
        }
        ui.overlayOpen = true;
        drawDropDown();
        ui.input = realInput;
        ui.overlayOpen = false;
    }
    if (signInOverlay) {
        ui.overlayOpen = true;
        drawSignInScreen();
        ui.overlayOpen = false;
    }
}

void LauncherApp::drawSidebar() {
    const float h = ui.height - kPlayBarHeight;
    ui.fillRect({0, 0, kSidebarWidth, h}, colourSidebar);
    ui.fillRect({110, 0, 1, h}, colourDivider);
    ui.fillRect({111, 0, 1, h}, colourOutline);
    for (int i = 0; i < 4; ++i) {
        const NavEntry& entry = kNavigation[i];
        const bool selected = page == entry.page;
        const bool badge = entry.page == Page::log && game.crashReport.crashed && page != Page::log;
        const Rect item{6, 8 + 24.0f * static_cast<float>(i), 98, 20};
        if (navItem(ui, item, entry.label, 1, selected, badge ? "!" : "") && !selected) {
            page = entry.page;
            if (page == Page::profiles) {
                openProfileEditor(profiles.findProfile(profiles.currentProfile().name));
            }
        }
    }
}

}  // namespace launcher
