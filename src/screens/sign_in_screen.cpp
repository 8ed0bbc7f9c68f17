// The sign-in screen: a modal panel over the window that explains the browser sign-in, starts
// and restarts it, shows its progress and status, links to account creation, and, when the
// account service cannot be reached, offers to play what is installed.
#include <algorithm>
#include <cmath>
#include <string>

#include "screens/screens.h"
#include "ui/palette.h"
#include "ui/widgets.h"

namespace launcher {

namespace {

// Lays out and draws the whole panel in one call and stores nothing: what it shows comes from the
// view, and what the player does is written into the requests for the caller to act on. The texts
// are wrapped and measured first, because the panel's height must be known before logo and panel
// can be centred as one group. Drawing then runs downwards from a moving y position, so the height
// sum and the drawing offsets have to be changed together.
constexpr float kPanelWidth = 300;
// The panel's width less the margin of 16 units on both sides: 300 - 32 = 268.
constexpr float kTextWidth = 268;

// Line breaks plus one, so an empty string still counts as one line. That is why an empty status
// or notice gets its zero height separately.
int lineCount(const std::string& wrapped) {
    return static_cast<int>(std::count(wrapped.begin(), wrapped.end(), '\n')) + 1;
}

}  // namespace

void drawSignInScreen(Ui& ui, const SignInView& view, ScreenRequests& requests) {
    const std::string& base = view.siteAddress;
    const bool signInWaiting = view.waiting;
    const std::size_t scheme = base.find("://");
    const std::string site = scheme == std::string::npos ? base : base.substr(scheme + 3);
    const float lh = ui.lineHeight + 1;
    const TextStyle body{1, true, false, TextAlign::left};
    const bool offline = view.offline;

    const std::string explanation = ui.wrapText(
        signInWaiting ? "Finish logging in on " + site +
                            " in your browser. The launcher carries on by itself once you have."
                      : "You log in on " + site +
                            " in your browser, so the launcher never sees your password.",
        kTextWidth, body);
    const float explanationH = lh * static_cast<float>(lineCount(explanation));
    const std::string status = view.message.text.empty()
                                   ? std::string()
                                   : ui.wrapText(view.message.text, kTextWidth, body);
    const float statusH = status.empty() ? 0 : lh * static_cast<float>(lineCount(status));
    const std::string notice =
        offline ? ui.wrapText("Can't reach " + site +
                                  " right now. You can still play what is installed, offline: "
                                  "singleplayer works, online servers won't let you in.",
                              kTextWidth, body)
                : std::string();
    const float noticeH = offline ? lh * static_cast<float>(lineCount(notice)) : 0;

    // From the top: 44 for the heading, the explanation and a gap of 10, the optional rows, 20 for
    // the buttons, then 14 + 24 for the link area. An explanation 30 units high with no optional
    // rows gives 142.
    float panelH = explanationH + 44 + 10 + (signInWaiting ? 16 : 0) +
                   (status.empty() ? 0 : statusH + 6) + 20 + 14 + 24;
    // The offline part: a gap of 10 under the divider, the notice, a gap of 6, the button's 18 and
    // a bottom margin of 14.
    if (offline) panelH += noticeH + 10 + 6 + 18 + 14;

    ui.fillRect({0, 0, ui.width, ui.height}, colourDim);
    ui.beginModalFocus();
    const auto px = static_cast<float>(roundUnits((ui.width - kPanelWidth) / 2));
    float logoW = 0, logoH = 0;
    logoSize(ui, logoW, logoH);
    // Centres the logo, a gap of 12 and the panel together. In a window too low for them the logo
    // stays 4 units from the top and the panel runs off the bottom instead.
    const auto logoY =
        static_cast<float>(std::max(4, roundUnits((ui.height - panelH - logoH - 12) / 2)));
    logo(ui, static_cast<float>(roundUnits((ui.width - logoW) / 2)), logoY, 1);
    const float py = logoY + logoH + 12;
    const Rect panel{px, py, kPanelWidth, panelH};
    card(ui, panel, colourModalCard);
    pixelOutline(ui, panel, colourModalOutline);

    const float centre = px + kPanelWidth / 2;
    const float titleY = py + 12;
    ui.drawText(centre, titleY, "Log in", colourWhite, TextStyle{1, true, true, TextAlign::centre});
    ui.drawText(centre, titleY + 11, "with your Brickwald account", colourMuted,
                TextStyle{1, true, false, TextAlign::centre});

    const float x = px + 16;
    float y = titleY + 32;
    ui.drawText(x, y, explanation, colourBody, body);
    y += explanationH + 10;
    if (signInWaiting) {
        // Cycles through one, two and three dots. At 1.2 seconds, 2.4 is cut to 2, which gives
        // three dots; the next change is then due in 0.3 seconds.
        const int dots = static_cast<int>(2 * view.waitingSeconds) % 3 + 1;
        // The dots change every half second.
        ui.changesAt(ui.time + 0.5 - std::fmod(view.waitingSeconds, 0.5));
        ui.drawText(x, y,
                    "Waiting for the browser" + std::string(static_cast<std::size_t>(dots), '.'),
                    colourHighlight, body);
        y += 16;
    }
    if (!status.empty()) {
        ui.drawText(x, y, status, toneColour(view.message.tone), body);
        y += statusH + 6;
    }

    if (button(ui, {x, y, 76, 20}, "Cancel")) {
        if (signInWaiting) {
            requests.cancelSignIn = true;
        } else {
            requests.closeSignIn = true;
            // Leaving here keeps an Enter press in the same call from also asking to start the
            // sign-in.
            return;
        }
    }
    if (signInWaiting) {
        const Rect again{x + 82, y, 186, 20};
        if (button(ui, again, "Open the page again")) requests.startSignIn = true;
        if (ui.isHovered(again))
            ui.setTooltip("If the browser didn't open, or you closed the page.");
    } else if (button(ui, {x + 82, y, 186, 20}, "Log in with your browser", 1, true,
                      ButtonStyle::primary) ||
               view.enterPressed) {
        // Enter counts only while no sign-in is waiting. The button stands first in the condition,
        // so it is drawn even when Enter is what starts the sign-in.
        requests.startSignIn = true;
    }

    const float linkY = y + 36;
    const std::string linkText = "Create an account";
    const float linkW = ui.measureText(linkText, body);
    const Rect link{x, linkY, linkW, lh};
    const bool overLink = ui.isHovered(link);
    ui.drawText(x, linkY, linkText, overLink ? colourLinkHover : colourHighlight, body);
    // The underline takes the last unit of the link's rectangle, which is one unit higher than the
    // text line.
    if (overLink) ui.fillRect({x, linkY + ui.lineHeight, linkW, 1}, colourLinkHover);
    if (ui.focusable(widgetId("link", link), link) || (overLink && ui.input.mousePressed)) {
        // Uses the full address with its scheme, not the shortened name shown in the texts.
        requests.openAddress = base + "/register";
    }

    if (!offline) return;
    // 34 + 24 below the button row's top is where the panel would end without the offline part, so
    // the divider sits exactly at the start of the added height.
    const float dividerY = y + 34 + 24;
    ui.fillRect({px + 1, dividerY, 298, 1}, colourModalDivider);
    ui.drawText(x, dividerY + 10, notice, colourMuted, body);
    const Rect playRect{x, dividerY + 10 + noticeH + 6, kTextWidth, 18};
    const bool canPlay = !view.offlineVersion.empty();
    const std::string label =
        canPlay ? "Play offline (" + view.offlineVersion + ")" : std::string("Play offline");
    if (button(ui, playRect, label, 1, canPlay) && canPlay) requests.playOffline = true;
    if (!canPlay && ui.isHovered(playRect)) {
        ui.setTooltip("Nothing is installed yet: that needs the internet.");
    }
}

}  // namespace launcher
