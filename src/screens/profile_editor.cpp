// The profiles page (a form over one profile at a time) and the drop-down list shared by the
// play bar's profile selector and the editor's version and launcher buttons.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/files.h"
#include "app/launcher_app.h"
#include "app/text.h"
#include "screens/screens.h"
#include "ui/palette.h"
#include "ui/widgets.h"

namespace launcher {

namespace {

constexpr float kRowHeight = 15;

struct DropDownItem {
    std::string label;
    std::string value;
};

struct EditorRow {
    const char* label;
    const char* help;
};
constexpr EditorRow kRows[] = {
    {"Profile name", "How this profile is listed next to Play."},
    {"Version", "Latest release follows updates; a pinned version stays as it is."},
    {"Game directory",
     "Where saves, options and screenshots live. Empty: the launcher's data folder."},
    {"Resolution", "The game window's size, or fullscreen."},
    {"Game arguments", "Passed to the game, e.g. --rd 16 (render distance) or --renderer vulkan."},
    {"Launcher", "What the launcher does while you play."},
};

const char* visibilityHelp(LauncherVisibility visibility) {
    switch (visibility) {
        case LauncherVisibility::close:
            return "Close launcher when the game starts";
        case LauncherVisibility::hide:
            return "Hide launcher and reopen it when the game closes";
        case LauncherVisibility::keep:
            break;
    }
    return "Keep the launcher open";
}

std::int32_t parseSide(const std::string& digits) {
    // Digits only by now; more than five of them cannot be typed, so atoi cannot overflow.
    return std::clamp(std::atoi(digits.c_str()), 0, kMaxProfileSide);
}

void keepDigits(std::string& text) {
    std::erase_if(text, [](char c) { return c < '0' || c > '9'; });
}

// A button whose face shows a value and an arrow: the version and launcher rows.
bool valueButton(Ui& ui, const Rect& r, const std::string& value) {
    const bool pressed = button(ui, r, "");
    ui.drawText(r.x + 6, r.y + 5, value, colourText, TextStyle{1, true, false, 0});
    dropArrow(ui, r.x + r.w - 12, r.y + 7, false);
    return pressed;
}

}  // namespace

void LauncherApp::openProfileEditor(int index) {
    editingIndex = index;
    const bool existing = index >= 0 && index < static_cast<int>(profiles.profiles.size());
    editedProfile =
        existing ? profiles.profiles[static_cast<std::size_t>(index)] : defaultProfile();
    if (index < 0) {
        std::string name = "New Profile";
        for (int n = 2; profiles.findProfile(name) >= 0; ++n) {
            name = "New Profile (" + std::to_string(n) + ")";
        }
        editedProfile.name = name;
    }
    widthText = editedProfile.width > 0 ? std::to_string(editedProfile.width) : "";
    heightText = editedProfile.height > 0 ? std::to_string(editedProfile.height) : "";
}

void LauncherApp::drawProfileEditor(const Rect& r) {
    const float pw = std::min(400.0f, r.w - 40);
    const auto px = static_cast<float>(roundUnits((r.w - pw) / 2 + r.x));
    const auto py = static_cast<float>(roundUnits(std::max(10.0f, (r.h - 240) / 2) + r.y));
    card(ui, {px, py, pw, 240}, colourCard);
    ui.drawText(px + 12, py + 10, editingIndex < 0 ? "New Profile" : "Edit Profile", 0xFFFFFFFF,
                TextStyle{1, true, true, 0});
    ui.drawText(px + 12, py + 22, "What Play starts, where and how", colourMuted,
                TextStyle{1, true, false, 0});

    const float fx = px + 130;
    const float fw = pw - 142;
    for (int k = 0; k < 6; ++k) {
        const float ry = py + 40 + 26.0f * static_cast<float>(k);
        ui.drawText(px + 12, ry + 5, kRows[k].label, colourBody, TextStyle{1, true, false, 0});
        if (ui.isHovered({px + 12, ry, 112, 18})) ui.setTooltip(kRows[k].help);
        const Rect field{fx, ry, fw, 18};
        switch (k) {
            case 0:
                inputField(ui, field, editedProfile.name, "Brickwald", 40);
                break;
            case 1:
                if (valueButton(ui, field, versionLabel(editedProfile.version))) {
                    dropDownKind = DropDownKind::version;
                    dropDownAnchor = field;
                }
                break;
            case 2:
                inputField(ui, field, editedProfile.gameDir, toUtf8(dataDir), 260);
                break;
            case 3:
                inputField(ui, {fx, ry, 48, 18}, widthText, "1280", 5);
                ui.drawText(fx + 52, ry + 5, "x", colourMuted, TextStyle{1, true, false, 0});
                inputField(ui, {fx + 60, ry, 48, 18}, heightText, "720", 5);
                checkbox(ui, fx + 118, ry, "Fullscreen", editedProfile.fullscreen);
                break;
            case 4:
                inputField(ui, field, editedProfile.args, "--renderer vulkan", 200);
                break;
            default:
                if (valueButton(ui, field, visibilityLabel(editedProfile.visibility))) {
                    dropDownKind = DropDownKind::launcher;
                    dropDownAnchor = field;
                }
                if (ui.isHovered(field)) ui.setTooltip(visibilityHelp(editedProfile.visibility));
                break;
        }
    }
    // Under an open list or the sign-in screen the form takes no keys, Tab included.
    if (!ui.overlayOpen) ui.cycleFocus(appKeys.tabPressed);
    keepDigits(widthText);
    keepDigits(heightText);

    // Validation. The store keeps at most kMaxProfileNameBytes of a name, so a longer one (40
    // characters outside ASCII can be) would come back cut short after the next start.
    const float my = py + 212;
    const std::string name = trimText(editedProfile.name);
    std::string problem;
    if (name.empty()) {
        problem = "Give the profile a name";
    } else if (name.size() > kMaxProfileNameBytes) {
        problem = "That name is too long";
    } else {
        const int other = profiles.findProfile(name);
        if (other >= 0 && other != editingIndex) problem = "That name is taken";
    }
    if (!problem.empty()) {
        ui.drawText(px + 12, my + 5, problem, colourError, TextStyle{1, true, false, 0});
    }
    const bool valid = problem.empty();
    const bool enter =
        (ui.input.keys & keyEnter) != 0 && dropDownKind == DropDownKind::closed && !signInOverlay;
    if (button(ui, {px + pw - 102, my, 90, 18}, "Save Profile", 1, valid, buttonPrimary) ||
        (valid && enter)) {
        // The Enter that saved is used up: the play bar, drawn later in this frame, would
        // otherwise take it as Play now that the page has changed.
        ui.input.keys &= static_cast<std::uint16_t>(~keyEnter);
        editedProfile.name = name;
        editedProfile.width = parseSide(widthText);
        editedProfile.height = parseSide(heightText);
        if (editedProfile.width == 0 || editedProfile.height == 0) {
            editedProfile.width = 0;
            editedProfile.height = 0;
        }
        editedProfile.gameDir = trimText(editedProfile.gameDir);
        if (editingIndex >= 0 && editingIndex < static_cast<int>(profiles.profiles.size())) {
            profiles.profiles[static_cast<std::size_t>(editingIndex)] = editedProfile;
        } else {
            profiles.addProfile(editedProfile);
            editingIndex = static_cast<int>(profiles.profiles.size()) - 1;
        }
        profiles.selectedProfile = name;
        profiles.saveProfiles(profilesFile, log);
        rebuildNews();
        log.logInfo("Saved profile " + name);
        page = Page::news;
        return;
    }
    if (button(ui, {px + pw - 178, my, 70, 18}, "Cancel")) {
        openProfileEditor(profiles.findProfile(profiles.currentProfile().name));
        page = Page::news;
        return;
    }
    if (editingIndex >= 0 && editingIndex < static_cast<int>(profiles.profiles.size()) &&
        profiles.profiles.size() > 1 &&
        button(ui, {px + 12, my, 90, 18}, "Delete Profile", 1, true, buttonDanger)) {
        const auto at = profiles.profiles.begin() + editingIndex;
        log.logInfo("Deleted profile " + at->name);
        profiles.profiles.erase(at);
        profiles.selectedProfile = profiles.profiles.front().name;
        profiles.saveProfiles(profilesFile, log);
        openProfileEditor(0);
        page = Page::news;
    }
}

void LauncherApp::drawDropDown() {
    std::vector<DropDownItem> items;
    std::string current;
    switch (dropDownKind) {
        case DropDownKind::closed:
            return;
        case DropDownKind::profiles:
            for (const Profile& p : profiles.profiles)
                items.push_back({p.name, p.name});
            current = profiles.currentProfile().name;
            break;
        case DropDownKind::version: {
            items.push_back({versionLabel("latest-release"), "latest-release"});
            items.push_back({"Latest snapshot", "latest-snapshot"});
            for (const InstalledVersion& v : installed)
                items.push_back({v.version + "  (installed)", v.version});
            const auto listed = [&items](const std::string& version) {
                return std::any_of(items.begin(), items.end(),
                                   [&](const DropDownItem& i) { return i.value == version; });
            };
            for (const auto* manifest : {releaseManifest.get(), snapshotManifest.get()}) {
                if (manifest == nullptr) continue;
                for (const Release& release : manifest->releases) {
                    if (listed(release.version)) continue;
                    items.push_back(
                        {release.version + "  (" + formatSize(release.file.size) + " download)",
                         release.version});
                }
            }
            current = editedProfile.version;
            break;
        }
        case DropDownKind::launcher:
            for (const auto v :
                 {LauncherVisibility::close, LauncherVisibility::hide, LauncherVisibility::keep})
                items.push_back({visibilityLabel(v), visibilityWord(v)});
            current = visibilityWord(editedProfile.visibility);
            break;
    }

    const Rect& a = dropDownAnchor;
    const bool above = dropDownKind == DropDownKind::profiles;
    const float room = above ? a.y : (ui.height - kPlayBarHeight) - (a.y + a.h);
    int fit = static_cast<int>(std::floor((room - 8) / kRowHeight));
    if (fit < 4) fit = 3;
    const int shown = std::min(fit, static_cast<int>(items.size()));
    const float width = std::max(150.0f, a.w);
    const float height = static_cast<float>(shown) * kRowHeight + 4;
    const Rect panel{a.x, above ? a.y - height - 2 : a.y + a.h + 2, width, height};
    card(ui, panel, 0x101219F4);
    pixelOutline(ui, panel, 0xFFFFFF30);

    int picked = -1;
    for (int i = 0; i < shown; ++i) {
        const DropDownItem& item = items[static_cast<std::size_t>(i)];
        const Rect row{panel.x + 2, panel.y + 2 + kRowHeight * static_cast<float>(i), width - 4,
                       kRowHeight};
        const bool hovered = ui.isHovered(row);
        if (hovered) ui.fillRect(row, 0xFFFFFF22);
        std::uint32_t colour = hovered ? 0xFFF3A8FF : colourText;
        if (item.value == current) {
            ui.fillRect({panel.x + 2, row.y + 3, 2, 9}, 0xFFD66BFF);
            colour = 0xFFD66BFF;
        }
        ui.drawText(panel.x + 9, row.y + 4, item.label, colour, TextStyle{1, true, false, 0});
        if (hovered && ui.input.mousePressed) picked = i;
    }
    if (picked >= 0) {
        const std::string& value = items[static_cast<std::size_t>(picked)].value;
        switch (dropDownKind) {
            case DropDownKind::profiles:
                profiles.selectedProfile = value;
                game.launchStatus.clear();
                profiles.saveProfiles(profilesFile, log);
                if (page == Page::profiles) openProfileEditor(profiles.findProfile(value));
                break;
            case DropDownKind::version:
                editedProfile.version = value;
                break;
            case DropDownKind::launcher:
                editedProfile.visibility = parseVisibility(value, editedProfile.visibility);
                break;
            case DropDownKind::closed:
                break;
        }
        dropDownKind = DropDownKind::closed;
    } else if (ui.input.mousePressed && !ui.isHovered(panel)) {
        dropDownKind = DropDownKind::closed;
    }
}

}  // namespace launcher
