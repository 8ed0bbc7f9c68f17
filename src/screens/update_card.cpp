// The launcher's own update as the player sees it: the card at the top of the news page and the
// sidebar's "Restart" button. Both are computed from the self-update's state every frame and
// store nothing.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "base/text.h"
#include "screens/screens.h"
#include "ui/palette.h"
#include "ui/widgets.h"

namespace launcher {

namespace {

// Turns the update's state into a title, a body, colours and perhaps a button, then measures that
// content and, if asked, draws it as a card. The height is returned either way, so a caller can
// reserve the space first and draw later with the same width and view. Clicks change nothing here:
// they only fill in the requests. The sidebar button reads the same view and makes the same
// restart request as the card, so both depend on the same ready and idle conditions.
constexpr std::uint32_t kCardBodyColour = 0xC8CCD8FF;
constexpr std::uint32_t kBarBackground = 0x00000080;
constexpr std::uint32_t kBarFill = 0x8FD3FFFF;

struct CardColours {
    std::uint32_t title = 0;
    std::uint32_t background = 0;
    std::uint32_t border = 0;
};
constexpr CardColours kBlueCard{0xBFE6FFFF, 0x0E1826E8, 0x8FD3FF90};   // work going on
constexpr CardColours kGoldCard{0xFFD66BFF, 0x2A2410E8, 0xFFD66BA0};   // the player can act
constexpr CardColours kRedCard{0xFF6B6BFF, 0x2A0E10E8, 0xFF6B6BA0};    // a failure
constexpr CardColours kGreenCard{0x9CF0A8FF, 0x0F2414E8, 0x7FE08AA0};  // done

// What one state of the card shows. An empty button: none.
struct CardContent {
    std::string title;
    std::string body;
    std::string button;
    // Only the ready state changes this, to keep the player from restarting while the view isn't
    // idle.
    bool buttonEnabled = true;
    bool progressBar = false;
    CardColours colours;
};

// Returns false when there is no card to show. Each state sets only the fields it needs and relies
// on the defaults for the others, so c must be freshly made.
bool cardContent(const UpdateCardView& v, CardContent& c) {
    switch (v.kind) {
        case UpdateCardKind::none:
            return false;
        case UpdateCardKind::installing:
            c.title = "Updating the launcher to " + v.version + "...";
            // Sizes appear only while there is progress and checking hasn't begun. Negative counts
            // are raised to 0 before the cast, since -1 as an unsigned number would show as an
            // enormous size.
            c.body =
                !v.checking && v.hasProgress
                    ? formatSize(static_cast<std::uint64_t>(std::max<std::int64_t>(v.done, 0))) +
                          " of " +
                          formatSize(
                              static_cast<std::uint64_t>(std::max<std::int64_t>(v.total, 0))) +
                          ", in the background"
                    : "Checking and installing it";
            c.progressBar = true;
            c.colours = kBlueCard;
            return true;
        case UpdateCardKind::ready:
            c.title = "Launcher " + v.version + " is installed";
            c.body = v.idle ? "Restart to start using it."
                            : "It starts once the game closes, or next time.";
            c.button = "Restart to update";
            c.buttonEnabled = v.idle;
            c.colours = kGoldCard;
            return true;
        case UpdateCardKind::failed:
            c.title = "The launcher couldn't update itself";
            // The reason is placed in the middle of the text and followed by a full stop, so it
            // should come without one of its own.
            c.body = v.reason + ". It stays at " + v.ownVersion + " and tries again later.";
            c.button = "Details";
            c.colours = kRedCard;
            return true;
        case UpdateCardKind::cannotUpdate:
            c.title = "Launcher " + v.version + " is out";
            c.body = "This copy can't update itself: " + v.reason + ". Download the new one from " +
                     v.webSiteName + ".";
            c.button = "Download";
            c.colours = kGoldCard;
            return true;
        case UpdateCardKind::updated:
            c.title = "The launcher updated itself to " + v.version;
            c.body = "You're on the newest launcher.";
            c.colours = kGreenCard;
            return true;
    }
    // Reached only by a value that matches none of the cases; it counts as no card.
    return false;
}

int lineCount(const std::string& wrapped) {
    return static_cast<int>(std::count(wrapped.begin(), wrapped.end(), '\n')) + 1;
}

}  // namespace

// Returns the height the card takes, or 0 for no card. With draw false it stops after measuring,
// so the button isn't handled and no request can be made.
float drawUpdateCard(Ui& ui, float x, float y, float w, bool draw, const UpdateCardView& view,
                     ScreenRequests& requests) {
    CardContent c;
    if (!cardContent(view, c)) return 0;
    const TextStyle text{1, true, false, TextAlign::left};
    const TextStyle bold{1, true, true, TextAlign::left};
    const float step = ui.lineHeight + 1;
    // The button's width is settled before the body is wrapped, because the body gets only the
    // room left beside it.
    const float bw = c.button.empty() ? 0 : ui.measureText(c.button, text) + 20;
    // The text starts 10 in and ends 2 units before the button, which itself keeps 8 from the
    // card's right edge.
    const std::string body = ui.wrapText(c.body, w - 20 - bw, text);
    // The title row takes 8 above, one step and 2 below; then come the body lines, 6 at the bottom
    // and 4 more for a bar. With a step of 10 and one body line that is 36, or 40 with the bar.
    const float h = static_cast<float>(lineCount(body)) * step + (step + 10) + 6 +
                    (c.progressBar ? 4.0f : 0.0f);
    if (!draw) return h;

    const Rect r{x, y, w, h};
    // One unit smaller on each side, which leaves the card's edge to the outline.
    ui.fillRect({x + 1, y + 1, w - 2, h - 2}, c.colours.background);
    pixelOutline(ui, r, c.colours.border);
    // The title isn't wrapped, so it is cut off 4 units before the button. The minimum of 1 keeps
    // the clip's width positive on a very narrow card.
    ui.pushClip({x, y, std::max(w - 12 - bw, 1.0f), h});
    ui.drawText(x + 10, y + 8, c.title, c.colours.title, bold);
    ui.popClip();
    ui.drawText(x + 10, y + 8 + step + 2, body, kCardBodyColour, text);

    if (c.progressBar) {
        // The whole bar once the download is checked and put in place, or with no progress yet.
        float fraction = 1;
        if (view.hasProgress && !view.checking) {
            // A total of 0 or less counts as 1, which avoids dividing by zero, and the clamp below
            // handles a done count that is negative or above the total. With 30 of 120 the
            // fraction is 0.25, so a bar 200 wide is filled for 50.
            const double total = static_cast<double>(std::max<std::int64_t>(view.total, 1));
            fraction =
                static_cast<float>(std::clamp(static_cast<double>(view.done) / total, 0.0, 1.0));
        }
        const float barW = w - 20;
        ui.fillRect({x + 10, y + h - 7, barW, 2}, kBarBackground);
        const auto filled = static_cast<float>(roundUnits(barW * fraction));
        // Very early progress can round to 0 units, and then only the background shows.
        if (filled > 0) ui.fillRect({x + 10, y + h - 7, filled, 2}, kBarFill);
    }

    if (!c.button.empty()) {
        // Half the button's height of 18 is taken off the card's middle to centre it; rounding
        // keeps it on whole units.
        const Rect b{x + w - 8 - bw, std::round(y + h / 2 - 9), bw, 18};
        if (button(ui, b, c.button, 1, c.buttonEnabled)) {
            // These cases must match the states that cardContent gives a button. A new state with
            // a button but no case here would draw it and ignore the click.
            switch (view.kind) {
                case UpdateCardKind::ready:
                    requests.restart = true;
                    break;
                case UpdateCardKind::failed:
                    requests.showPage = Page::log;
                    break;
                case UpdateCardKind::cannotUpdate:
                    requests.openAddress = view.webSiteAddress + "/download";
                    break;
                default:
                    break;
            }
        }
    }
    return h;
}

void drawRestartButton(Ui& ui, const UpdateCardView& view, ScreenRequests& requests) {
    if (view.kind != UpdateCardKind::ready) return;
    // 28 is the button's height of 20 plus a gap of 8 above the play bar's height.
    const Rect r{6, ui.height - kPlayBarHeight - 28, 98, 20};
    if (button(ui, r, "Restart", 1, view.idle)) requests.restart = true;
    // Tested apart from the click, so the tooltip can also explain why the button is disabled
    // while a game is running.
    if (ui.isHovered(r)) {
        ui.setTooltip(view.idle ? "Launcher " + view.version + " is installed: restart into it now."
                                : "Launcher " + view.version +
                                      " is installed: it starts once the game closes, or next "
                                      "time.");
    }
}

}  // namespace launcher
