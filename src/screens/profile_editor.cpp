// The profiles page (a form over one profile at a time) and the drop-down list shared by the
// play bar's profile selector and the editor's version and launcher buttons.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/text.h"
#include "screens/screens.h"
#include "ui/palette.h"
#include "ui/widgets.h"

namespace launcher {

namespace {

// Draws the profile form and the drop-down list afresh on each call and hands back what the player
// did through ScreenRequests; nothing is kept here between frames. The form's widgets write into a
// local copy of the view's form, which is returned only when it differs from the original.
// Pressing the version or launcher row does not draw a list here: it requests one and passes the
// row's rectangle as the anchor. The list function takes such an anchor, places its panel below or
// above it, and answers with a picked value, a close request, or neither.
constexpr float kRowHeight = 15;

struct EditorRow {
    const char* label;
    const char* help;
};
// The order is tied to the switch in drawProfileEditor: entry k labels the field that case k
// draws. Adding or moving a row means changing the switch and the loop's count of 6 as well.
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
            // Leaves the switch for the final return, so a value outside the enumerators also gets
            // a text.
            break;
    }
    return "Keep the launcher open";
}

void keepDigits(std::string& text) {
    // Signs, dots and spaces go too: "12a8" becomes "128", and a text without digits becomes
    // empty.
    std::erase_if(text, [](char c) { return c < '0' || c > '9'; });
}

// A button whose face shows a value and an arrow: the version and launcher rows.
bool valueButton(Ui& ui, const Rect& r, const std::string& value) {
    // The button gets no label of its own because its value is drawn over it afterwards,
    // left-aligned.
    const bool pressed = button(ui, r, "");
    ui.drawText(r.x + 6, r.y + 5, value, colourText, TextStyle{1, true, false, TextAlign::left});
    dropArrow(ui, r.x + r.w - 12, r.y + 7, false);
    return pressed;
}

}  // namespace

void drawProfileEditor(Ui& ui, const Rect& r, const ProfileEditorView& view,
                       ScreenRequests& requests) {
    // The fields edit a copy; the frame draws what was typed in it.
    ProfileForm form = *view.form;
    // A reference into the copy, so edits made through it count when the form is compared with the
    // original below.
    Profile& profile = form.profile;
    const TextStyle small{1, true, false, TextAlign::left};
    // At most 400 units wide, with 20 left free on each side of a narrower page: a width of 300
    // gives 260.
    const float pw = std::min(400.0f, r.w - 40);
    const auto px = static_cast<float>(roundUnits((r.w - pw) / 2 + r.x));
    // Centres the 240-unit card but keeps its top at least 10 units down the page: a height of 300
    // gives 30, while 250 would give 5 and so gets 10.
    const auto py = static_cast<float>(roundUnits(std::max(10.0f, (r.h - 240) / 2) + r.y));
    card(ui, {px, py, pw, 240}, colourCard);
    ui.drawText(px + 12, py + 10, form.editingIndex < 0 ? "New Profile" : "Edit Profile",
                colourWhite, TextStyle{1, true, true, TextAlign::left});
    ui.drawText(px + 12, py + 22, "What Play starts, where and how", colourMuted, small);

    const float fx = px + 130;
    const float fw = pw - 142;
    for (int k = 0; k < 6; ++k) {
        // Rows are 26 units apart, from py + 40 to py + 170. The last field ends at py + 188, just
        // above the verify row at py + 191.
        const float ry = py + 40 + 26.0f * static_cast<float>(k);
        ui.drawText(px + 12, ry + 5, kRows[k].label, colourBody, small);
        if (ui.isHovered({px + 12, ry, 112, 18})) ui.setTooltip(kRows[k].help);
        const Rect field{fx, ry, fw, 18};
        switch (k) {
            case 0:
                inputField(ui, field, profile.name, "Brickwald", 40);
                break;
            case 1:
                if (valueButton(ui, field, view.versionLabel)) {
                    requests.openList = DropDownKind::version;
                    requests.listAnchor = field;
                }
                break;
            case 2:
                inputField(ui, field, profile.gameDir, view.dataDirText, 260);
                break;
            case 3:
                inputField(ui, {fx, ry, 48, 18}, form.widthText, "1280", 5);
                ui.drawText(fx + 52, ry + 5, "x", colourMuted, small);
                inputField(ui, {fx + 60, ry, 48, 18}, form.heightText, "720", 5);
                checkbox(ui, fx + 118, ry, "Fullscreen", profile.fullscreen);
                break;
            case 4:
                inputField(ui, field, profile.args, "--renderer vulkan", 200);
                break;
            default:
                if (valueButton(ui, field, visibilityLabel(profile.visibility))) {
                    requests.openList = DropDownKind::launcher;
                    requests.listAnchor = field;
                }
                if (ui.isHovered(field)) ui.setTooltip(visibilityHelp(profile.visibility));
                break;
        }
    }
    // Must come after the fields and before the comparison: a letter typed into "1280" is removed
    // again and so does not count as an edit.
    keepDigits(form.widthText);
    keepDigits(form.heightText);
    if (form != *view.form) requests.editedForm = form;

    // The installed files of the version this profile plays.
    if (!view.installedVersion.empty()) {
        const float vy = py + 191;  // between the last field and the buttons
        if (button(ui, {px + 12, vy, 80, 18}, "Verify files", 1, !view.verifyBusy)) {
            requests.verifyFiles = view.installedVersion;
        }
        float tx = px + 98;
        if (view.canRepair) {
            if (button(ui, {tx, vy, 56, 18}, "Repair", 1, !view.verifyBusy, ButtonStyle::danger)) {
                requests.repairVersion = view.installedVersion;
            }
            // Moves the status text past the Repair button: 56 units of button and a gap of 6.
            tx += 62;
        }
        const StatusLine& status = view.verifyStatus;
        const std::string text = status.text.empty()
                                     ? "Checks " + view.installedVersion + " against its install"
                                     : status.text;
        // The tone's colour is used only for a status text while no check is running; the hint and
        // a running check stay muted.
        const std::uint32_t colour =
            status.text.empty() || view.verifyBusy ? colourMuted : toneColour(status.tone);
        ui.drawText(tx, vy + 5, text, colour, small);
    }

    // Checked after this frame's typing, so that a name typed and saved in one frame is judged.
    const float my = py + 212;
    // Only the checked name is trimmed; the form goes back with the name as typed.
    const std::string problem =
        view.profiles->nameProblem(trimText(profile.name), form.editingIndex);
    if (!problem.empty()) ui.drawText(px + 12, my + 5, problem, colourError, small);
    const bool valid = problem.empty();
    // With a list or the sign-in screen over the form, Enter must not save what lies beneath.
    const bool enter = (ui.input.keys & keyEnter) != 0 && !view.listOpen;
    // Drawn left to right, the order Tab takes them in.
    const bool remove = view.canDelete && button(ui, {px + 12, my, 90, 18}, "Delete Profile", 1,
                                                 true, ButtonStyle::danger);
    const bool cancel = button(ui, {px + pw - 178, my, 70, 18}, "Cancel");
    const bool save =
        button(ui, {px + pw - 102, my, 90, 18}, "Save Profile", 1, valid, ButtonStyle::primary);
    // Enter bypasses the button's enabled state, so it needs its own validity test. The chain lets
    // at most one of save, cancel and delete through per frame, with save first.
    if (save || (valid && enter)) {
        // The Enter that saved is used up: the play bar, drawn later in this frame, would
        // otherwise take it as Play.
        ui.input.keys &= static_cast<std::uint16_t>(~keyEnter);
        requests.saveProfile = true;
    } else if (cancel) {
        requests.cancelEdit = true;
    } else if (remove) {
        requests.deleteProfile = true;
    }
}

void drawDropDown(Ui& ui, const DropDownView& view, ScreenRequests& requests) {
    const std::vector<DropDownItem>& items = view.items;
    const Rect& a = view.anchor;
    // Free height between the anchor and the window's top, or between the anchor and the play bar.
    const float room = view.above ? a.y : (ui.height - kPlayBarHeight) - (a.y + a.h);
    // Eight units are held back for the panel's padding and its gap to the anchor: a room of 200
    // fits 12 rows.
    int fit = static_cast<int>(std::floor((room - 8) / kRowHeight));
    // At least three rows are allowed, however little room there is.
    if (fit < 4) fit = 3;
    // Only the first `shown` items get a row; the rest are neither drawn nor pickable.
    const int shown = std::min(fit, static_cast<int>(items.size()));
    const float width = std::max(150.0f, a.w);
    const float height = static_cast<float>(shown) * kRowHeight + 4;
    const Rect panel{a.x, view.above ? a.y - height - 2 : a.y + a.h + 2, width, height};
    card(ui, panel, colourListCard);
    pixelOutline(ui, panel, colourListOutline);
    ui.beginModalFocus();

    int picked = -1;
    for (int i = 0; i < shown; ++i) {
        const DropDownItem& item = items[static_cast<std::size_t>(i)];
        const Rect row{panel.x + 2, panel.y + 2 + kRowHeight * static_cast<float>(i), width - 4,
                       kRowHeight};
        const bool hovered = ui.isHovered(row);
        if (hovered) ui.fillRect(row, colourListHover);
        std::uint32_t colour = hovered ? colourLinkHover : colourText;
        // Tested after the hover colour is chosen, so the current item keeps its highlight colour
        // under the pointer.
        if (item.value == view.current) {
            ui.fillRect({panel.x + 2, row.y + 3, 2, 9}, colourHighlight);
            colour = colourHighlight;
        }
        ui.drawText(panel.x + 9, row.y + 4, item.label, colour,
                    TextStyle{1, true, false, TextAlign::left});
        // The row's rectangle goes into its id because the rows share one name.
        const bool byKey =
            ui.focusable(widgetId("listRow", row), row,
                         FocusTraits{.inList = true, .preferred = item.value == view.current});
        if (byKey || (hovered && ui.input.mousePressed)) picked = i;
    }
    if (picked >= 0) {
        // `picked` indexes the items directly, since rows start at item 0.
        requests.pickedValue = items[static_cast<std::size_t>(picked)].value;
        requests.closeList = true;
    } else if (ui.input.mousePressed && !ui.isHovered(panel)) {
        // A press outside closes the list without a picked value; one on the panel's 2-unit rim
        // leaves it open.
        requests.closeList = true;
    }
}

}  // namespace launcher
