// The parts of the main window around the pages: the sidebar's navigation (with the Restart button
// of a ready launcher update), and the colours of the status lines' tones.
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
}

}  // namespace launcher
