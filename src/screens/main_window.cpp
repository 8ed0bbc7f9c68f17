// The parts of the main window around the pages: the sidebar's navigation (with the Restart button
// of a ready launcher update), and the colours of the status lines' tones.
#include <iterator>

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

}  // namespace

InputState blankInput(const InputState& input) {
    InputState blank;
    blank.mouseDown = input.mouseDown;
    blank.clicks = input.clicks;
    blank.shift = input.shift;
    return blank;
}

std::uint32_t toneColour(Tone tone) {
    switch (tone) {
        case Tone::plain:
            return colourBody;
        case Tone::muted:
            return colourMuted;
        case Tone::success:
            return colourSuccess;
        case Tone::notice:
            return colourHighlight;
        case Tone::error:
            return colourError;
    }
    return colourBody;
}

void drawSidebar(Ui& ui, const SidebarView& view, ScreenRequests& requests) {
    ui.focusSection = FocusSection::navigation;
    const float h = ui.height - kPlayBarHeight;
    ui.fillRect({0, 0, kSidebarWidth, h}, colourSidebar);
    ui.fillRect({110, 0, 1, h}, colourDivider);
    ui.fillRect({111, 0, 1, h}, colourOutline);
    for (int i = 0; i < 4; ++i) {
        const NavEntry& entry = kNavigation[i];
        const bool selected = view.page == entry.page;
        const bool badge = entry.page == Page::log && view.crashBadge && view.page != Page::log;
        const Rect item{6, 8 + 24.0f * static_cast<float>(i), 98, 20};
        if (navItem(ui, item, entry.label, 1, selected, badge ? "!" : "") && !selected) {
            requests.showPage = entry.page;
        }
    }
    drawRestartButton(ui, view.update, requests);
    ui.focusSection = FocusSection::page;

    // A pad's shoulder buttons step through the pages in the navigation's order, round.
    const std::uint8_t pad = ui.input.pad;
    if ((pad & (padPreviousPage | padNextPage)) != 0) {
        constexpr int n = static_cast<int>(std::size(kNavigation));
        int at = 0;
        while (at < n && kNavigation[at].page != view.page)
            ++at;
        const int step = (pad & padNextPage) != 0 ? 1 : n - 1;
        requests.showPage = kNavigation[(at + step) % n].page;
    }
}

}  // namespace launcher
