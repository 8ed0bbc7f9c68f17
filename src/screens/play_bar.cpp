// The play bar along the bottom of the window: the profile selector with "New" and "Edit", the
// Play button with its progress and status line, and the account box.
#include <algorithm>
#include <cmath>

#include "screens/screens.h"
#include "ui/palette.h"
#include "ui/widgets.h"

namespace launcher {

namespace {

// What a pad's buttons do, for the player who picks one up for the first time.
constexpr const char* kPadHelp =
    "A: choose, B: back, Start: play, LB/RB: pages, D-pad or stick: move";

}  // namespace

void drawPlayBar(Ui& ui, const PlayBarView& view, ScreenRequests& requests) {
    const float w = ui.width;
    const float y0 = ui.height - kPlayBarHeight;
    ui.focusSection = FocusSection::playBar;
    ui.fillRect({0, y0, w, kPlayBarHeight}, colourPlayBar);
    ui.fillRect({0, y0, w, 1}, colourOutline);
    ui.fillRect({0, y0 + 1, w, 1}, colourDivider);

    // Profile selector, "New" and "Edit".
    const TextStyle small{1, true, false, TextAlign::left};
    ui.drawText(10, y0 + 6, "Profile", colourBody, small);
    const Rect selector{10, y0 + 16, 150, 18};
    if (button(ui, selector, "", 1, view.idle)) {
        if (view.profileListOpen) {
            requests.closeList = true;
        } else {
            requests.openList = DropDownKind::profiles;
            requests.listAnchor = selector;
        }
    }
    ui.pushClip({13, y0 + 16, 132, 18});
    ui.drawText(16, y0 + 21, view.profileName, colourText, small);
    ui.popClip();
    dropArrow(ui, 148, y0 + 23, true);
    if (button(ui, {10, y0 + 37, 73, 16}, "New")) {
        requests.editProfile = -1;
        requests.showPage = Page::profiles;
    }
    if (button(ui, {87, y0 + 37, 73, 16}, "Edit")) requests.showPage = Page::profiles;

    // The Play button.
    const float gw = std::min(w - 360, 190.0f);
    const auto gx = static_cast<float>(roundUnits((w - gw) / 2));
    const Rect play{gx, y0 + 9, gw, 28};
    const bool busy = view.busy;
    const bool pressed = button(ui, play, "", 1, !busy || view.forPlayer, ButtonStyle::primary);
    if (view.forPlayer) {
        const float f = std::clamp(view.progress, 0.0f, 1.0f);
        ui.fillRect({gx + 3 + static_cast<float>(roundUnits((gw - 6) * f)), y0 + 12,
                     static_cast<float>(roundUnits((1 - f) * (gw - 6))), 22},
                    colourProgressRest);
    }
    TextStyle labelStyle{2, false, false, TextAlign::centre};
    if (ui.measureText(view.label, labelStyle) >= 0.6f * gw) {
        labelStyle = TextStyle{1, false, true, TextAlign::centre};
    }
    const auto scale = static_cast<float>(labelStyle.scale);
    float labelY = static_cast<float>(roundUnits(y0 + 23 - scale * ui.lineHeight / 2));
    if (labelStyle.scale == 2) labelY -= 1;
    if (!busy && ui.isHovered(play) && ui.input.mouseDown) labelY += 1;
    ui.drawText(static_cast<float>(roundUnits(gx + gw / 2)), labelY, view.label,
                !busy || view.forPlayer ? colourPlayLabel : colourDisabled, labelStyle);
    if (view.cancellable) {
        if (ui.isHovered(play)) ui.setTooltip("Click to cancel the download");
        if (pressed) requests.cancelDownload = true;
    } else if (!busy && (pressed || view.enterPlays || (ui.input.pad & padPlay) != 0)) {
        requests.play = true;
    }
    // Pause keeps what arrived; Play (then "Resume") continues it.
    if (view.cancellable && button(ui, {gx + gw + 6, y0 + 9, 50, 28}, "Pause")) {
        requests.pauseDownload = true;
    }

    // The status line, between the profile selector and the account box: a long one wraps onto
    // a second line under the button; what still does not fit is shortened, and the whole text
    // is its tooltip.
    const float statusW = w - 340;
    // The pads' help takes the status line's place for its few seconds.
    StatusLine line = view.status;
    if (view.padHelpSeconds > 0) {
        line = {kPadHelp, Tone::notice};
        ui.changesAt(ui.time + view.padHelpSeconds);
    }
    const TextStyle statusStyle{1, true, false, TextAlign::centre};
    const auto shortened = [&](std::string text) {
        while (text.size() > 4 && ui.measureText(text, statusStyle) > statusW) {
            text = text.substr(0, text.size() - 4) + "...";
        }
        return text;
    };
    std::string status = ui.wrapText(line.text, statusW, statusStyle);
    float statusY = y0 + 42;
    if (const std::size_t end = status.find('\n'); end != std::string::npos) {
        std::string rest = status.substr(end + 1);
        std::replace(rest.begin(), rest.end(), '\n', ' ');
        status = shortened(status.substr(0, end)) + "\n" + shortened(rest);
        statusY = y0 + 39;
    } else {
        status = shortened(status);
    }
    ui.drawText(w / 2, statusY, status, toneColour(line.tone), statusStyle);
    std::string drawn = status;
    std::replace(drawn.begin(), drawn.end(), '\n', ' ');
    if (drawn != line.text && ui.isHovered({0, y0 + 38, w, kPlayBarHeight - 38})) {
        ui.setTooltip(line.text);
    }

    // The account box, right-aligned.
    const float r = w - 10;
    const TextStyle right{1, true, false, TextAlign::right};
    if (view.account == SignInPhase::signedOut) {
        ui.drawText(r, y0 + 8, "Not logged in", colourBody, right);
        if (button(ui, {r - 70, y0 + 30, 70, 20}, "Log in")) requests.openSignIn = true;
    } else {
        ui.drawText(r, y0 + 6, "Welcome, " + view.accountName, colourWhite, right);
        const char* line = view.account == SignInPhase::saved ? "Checking your login..."
                           : view.account == SignInPhase::signedIn
                               ? "Logged in"
                               : "Offline: servers won't let you in";
        ui.drawText(r, y0 + 18, line,
                    view.account == SignInPhase::savedOffline ? colourHighlight : colourSignedIn,
                    right);
        if (button(ui, {r - 70, y0 + 34, 70, 18}, "Log out", 1, view.idle)) requests.logout = true;
    }
    ui.focusSection = FocusSection::page;
}

}  // namespace launcher
