// Keyboard and pad focus without a window: the order by sections, Enter and Space on the focused
// widget, the arrows in lists, a pad's moves, dialogs that take the focus and give it back, and
// the ring (only after the keyboard was used, outside the widget at every scale).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/ui_fixture.h"
#include "ui/widgets.h"

namespace launcher {
namespace {

using testing::UiFixture;

// A small window: a navigation of two items drawn after the page (as the launcher draws it), a
// page with a text field and two buttons side by side, a play bar with one button, and, while
// `listOpen`, a list of three rows over everything.
class FocusTest : public UiFixture {
protected:
    static constexpr Rect kNews{0, 0, 50, 20};
    static constexpr Rect kLog{0, 24, 50, 20};
    static constexpr Rect kField{60, 0, 100, 18};
    static constexpr Rect kSave{60, 30, 48, 18};
    static constexpr Rect kCancel{112, 30, 48, 18};
    static constexpr Rect kPlay{60, 100, 100, 20};
    static Rect row(int i) { return {200, 10 + 15.0f * static_cast<float>(i), 80, 15}; }

    struct Drawn {
        std::vector<std::string> activated;
        std::uint16_t keysLeft = 0;  // the frame's keys after the widgets took theirs
    };

    Drawn window(InputState input, bool tab = false, int widthPx = 1280, int heightPx = 720) {
        frame(input, widthPx, heightPx);
        Drawn drawn;
        const auto note = [&](bool on, const char* name) {
            if (on) drawn.activated.emplace_back(name);
        };
        inputField(ui, kField, text, "", 20);
        note(button(ui, kSave, "Save"), "Save");
        note(button(ui, kCancel, "Cancel"), "Cancel");
        ui.focusSection = FocusSection::navigation;
        note(navItem(ui, kNews, "News", 1, false), "News");
        note(navItem(ui, kLog, "Log", 1, false), "Log");
        ui.focusSection = FocusSection::playBar;
        note(button(ui, kPlay, "Play", 1, true, ButtonStyle::primary), "Play");
        ui.focusSection = FocusSection::page;
        if (listOpen) {
            ui.beginModalFocus();
            for (int i = 0; i < 3; ++i) {
                const std::uint32_t id = widgetId("row", row(i));
                if (ui.focusable(id, row(i), FocusTraits{.inList = true, .preferred = i == 1})) {
                    drawn.activated.push_back("row " + std::to_string(i));
                }
            }
        }
        drawn.keysLeft = ui.input.keys;
        bool flag = tab;
        ui.cycleFocus(flag);
        ui.endFrame();
        return drawn;
    }
    static InputState keys(std::uint16_t bits, bool shift = false) {
        InputState input;
        input.keys = bits;
        input.shift = shift;
        return input;
    }
    static InputState pad(std::uint8_t bits) {
        InputState input;
        input.pad = bits;
        input.padUsed = true;
        return input;
    }
    // The name of the focused widget, "" for none.
    std::string focused() const {
        const std::pair<const char*, Rect> named[] = {
            {"News", kNews},   {"Log", kLog},       {"field", kField},
            {"Save", kSave},   {"Cancel", kCancel}, {"Play", kPlay},
            {"row 0", row(0)}, {"row 1", row(1)},   {"row 2", row(2)}};
        for (const auto& [name, rect] : named) {
            if (ui.focusId == widgetId("button", rect) || ui.focusId == widgetId("navItem", rect) ||
                ui.focusId == widgetId("textField", rect) || ui.focusId == widgetId("row", rect)) {
                return name;
            }
        }
        return "";
    }

    std::string text;
    bool listOpen = false;
};

TEST_F(FocusTest, TabGoesThroughNavigationPageAndPlayBarInReadingOrder) {
    window({});
    const char* order[] = {"News", "Log", "field", "Save", "Cancel", "Play", "News"};
    for (const char* name : order) {
        window({}, true);
        EXPECT_EQ(focused(), name);
    }
    const char* back[] = {"Play", "Cancel", "Save", "field", "Log", "News", "Play"};
    for (const char* name : back) {
        window(keys(0, true), true);
        EXPECT_EQ(focused(), name);
    }
}

TEST_F(FocusTest, EnterAndSpaceActivateTheFocusedWidgetOnly) {
    struct Case {
        std::vector<int> tabs;  // Tab presses before
        std::uint16_t key;
        std::vector<std::string> activated;
        std::uint16_t keysLeft;
    };
    const Case cases[] = {
        // Nothing focused: Enter is left for the page (it plays, or saves a form).
        {{}, keyEnter, {}, keyEnter},
        {{0, 0, 0, 0}, keyEnter, {"Save"}, keyActivate},
        {{0, 0, 0, 0}, keySpace, {"Save"}, keyActivate},
        {{0, 0, 0, 0, 0, 0}, keyEnter, {"Play"}, keyActivate},
        {{0}, keySpace, {"News"}, keyActivate},
        // A text field keeps its keys: Enter saves its form, Space is typed.
        {{0, 0, 0}, keyEnter, {}, keyEnter},
        {{0, 0, 0}, keySpace, {}, keySpace},
    };
    for (const Case& c : cases) {
        ui.focusId = 0;
        ui.focusAnchor = 0;
        window({});
        for (std::size_t i = 0; i < c.tabs.size(); ++i)
            window({}, true);
        const Drawn drawn = window(keys(c.key));
        EXPECT_EQ(drawn.activated, c.activated) << c.tabs.size() << " tabs, key " << c.key;
        EXPECT_EQ(drawn.keysLeft, c.keysLeft) << c.tabs.size() << " tabs, key " << c.key;
    }
}

TEST_F(FocusTest, AClickDropsTheFocusAndTabGoesOnFromWhereItWas) {
    window({});
    for (int i = 0; i < 4; ++i)
        window({}, true);
    ASSERT_EQ(focused(), "Save");
    window(pointer(600, 600, true));  // a click on nothing
    EXPECT_EQ(ui.focusId, 0u);
    EXPECT_FALSE(ui.focusVisible);
    window({}, true);
    EXPECT_EQ(focused(), "Cancel");
    // A click into the field focuses it without showing the ring.
    window(pointer((kField.x + 5) * 2, (kField.y + 5) * 2, true));
    EXPECT_EQ(focused(), "field");
    EXPECT_FALSE(ui.focusVisible);
}

TEST_F(FocusTest, ArrowsMoveInListsAndPadMovesEverywhere) {
    struct Step {
        InputState input;
        const char* focus;
    };
    window({});
    window({}, true);  // News
    // The navigation ends at Log: the arrows keep to it. Cancel is not in a list: Up is left
    // to the page.
    const Step steps[] = {
        {keys(keyDown), "Log"},   {keys(keyDown), "Log"}, {keys(keyUp), "News"},
        {pad(padRight), "field"}, {pad(padDown), "Save"}, {pad(padRight), "Cancel"},
        {keys(keyUp), "Cancel"},  {pad(padDown), "Play"}, {pad(padLeft), "Log"},
        {pad(padUp), "News"},
    };
    for (const Step& s : steps) {
        window(s.input);
        EXPECT_EQ(focused(), s.focus);
    }
}

TEST_F(FocusTest, ArrowsThatNoListTookScrollThePage) {
    const Rect view{0, 0, 200, 100};
    ScrollState state;
    const auto scrolled = [&](std::uint16_t key) {
        frame(keys(key));
        scrollView(ui, state, view, 400);
        ui.endFrame();
        return state.target;
    };
    EXPECT_EQ(scrolled(keyDown), 30);
    EXPECT_EQ(scrolled(keyDown), 60);
    EXPECT_EQ(scrolled(keyUp), 30);
    // With the focus in the navigation the arrows move it and leave the page where it is.
    window({});
    window({}, true);
    ASSERT_EQ(focused(), "News");
    EXPECT_EQ(scrolled(keyDown), 30);
}

TEST_F(FocusTest, AListTakesTheFocusWhileOpenAndGivesItBack) {
    window({});
    for (int i = 0; i < 5; ++i)
        window({}, true);
    ASSERT_EQ(focused(), "Cancel");
    listOpen = true;
    window({});
    EXPECT_EQ(focused(), "row 1");  // the preferred row
    const Drawn under = window(keys(keyDown));
    EXPECT_EQ(focused(), "row 2");
    EXPECT_TRUE(under.activated.empty());
    window({}, true);
    EXPECT_EQ(focused(), "row 0");  // Tab keeps to the list
    const Drawn picked = window(keys(keyEnter));
    EXPECT_EQ(picked.activated, std::vector<std::string>{"row 0"});
    listOpen = false;
    window({});
    EXPECT_EQ(focused(), "Cancel");

    // Opened and closed by the mouse: nothing is focused before, during or after.
    ui.focusId = 0;
    window(pointer(600, 600, true));
    listOpen = true;
    window({});
    EXPECT_EQ(ui.focusId, 0u);
    listOpen = false;
    window({});
    EXPECT_EQ(ui.focusId, 0u);
}

TEST_F(FocusTest, RingOnlyAfterTheKeyboardAndOutsideTheWidgetAtEveryScale) {
    for (int scale = 1; scale <= 4; ++scale) {
        SCOPED_TRACE(scale);
        const int w = 480 * scale;
        const int h = 300 * scale;
        ui.focusId = 0;
        ui.focusAnchor = 0;
        ui.focusVisible = false;
        // The mouse alone: what is drawn is the same as before any focus existed.
        window(pointer(70 * scale, 35 * scale), false, w, h);
        const std::vector<UiVertex> mouseOnly = batch.vertices;
        window(pointer(70 * scale, 35 * scale, true), false, w, h);
        window(pointer(70 * scale, 35 * scale), false, w, h);
        EXPECT_EQ(batch.vertices.size(), mouseOnly.size());
        EXPECT_FALSE(ui.focusVisible);

        for (int i = 0; i < 4; ++i)
            window({}, true, w, h);
        ASSERT_EQ(focused(), "Save");
        window({}, false, w, h);
        ASSERT_EQ(ui.guiScale, scale);
        // The ring: the last four quads, in the palette's accent, one unit wide, just outside.
        ASSERT_GE(quadCount(), 4u);
        const PixelRect inside = ui.toPixels(kSave);
        for (std::size_t q = quadCount() - 4; q < quadCount(); ++q) {
            EXPECT_EQ(quadColour(q), colourAccent);
            const PixelRect p = quad(q);
            EXPECT_TRUE(p.w == scale || p.h == scale);
            const bool overlaps = p.x < inside.x + inside.w && inside.x < p.x + p.w &&
                                  p.y < inside.y + inside.h && inside.y < p.y + p.h;
            EXPECT_FALSE(overlaps) << p.x << "," << p.y << " " << p.w << "x" << p.h;
            EXPECT_GE(p.x, inside.x - scale);
            EXPECT_LE(p.x + p.w, inside.x + inside.w + scale);
            EXPECT_GE(p.y, inside.y - scale);
            EXPECT_LE(p.y + p.h, inside.y + inside.h + scale);
        }
    }
}

}  // namespace
}  // namespace launcher
