// Widget behaviour: activation, focus, text editing, the Tab ring, scrolling and notes layout.
#include <gtest/gtest.h>

#include "ui/ui_fixture.h"
#include "ui/widgets.h"

namespace launcher {
namespace {

using testing::UiFixture;

class WidgetTest : public UiFixture {
protected:
    // Pointer in units at scale 2.
    static InputState at(float xUnits, float yUnits, bool pressed = false) {
        return pointer(xUnits * 2, yUnits * 2, pressed);
    }
    static InputState typing(std::string text, std::uint16_t keys = 0) {
        InputState input;
        input.text = std::move(text);
        input.keys = keys;
        return input;
    }
    // Gives the field at rect focus with a click at its right end (caret at the end).
    void focus(const Rect& field, std::string& text) {
        frame(at(field.x + field.w - 2, field.y + 2, true));
        textField(ui, field, text, "", 100);
        ui.endFrame();
    }
    std::string edit(const Rect& field, std::string text, const InputState& input, int maxChars,
                     bool* changed = nullptr) {
        frame(input);
        const bool result = textField(ui, field, text, "", maxChars);
        ui.endFrame();
        if (changed != nullptr) *changed = result;
        return text;
    }
};

TEST_F(WidgetTest, ButtonActivatesOnThePress) {
    const Rect r{10, 10, 80, 20};
    frame(at(20, 15, true));
    EXPECT_TRUE(button(ui, r, "Play"));
    // Held, released, or released elsewhere: no second activation.
    InputState held = at(20, 15);
    held.mouseDown = true;
    frame(held);
    EXPECT_FALSE(button(ui, r, "Play"));
    InputState released = at(200, 200);
    released.mouseReleased = true;
    frame(released);
    EXPECT_FALSE(button(ui, r, "Play"));
}

TEST_F(WidgetTest, ActivationNeedsEnabledVisibleAndInside) {
    const Rect r{10, 10, 80, 20};
    struct Case {
        InputState input;
        float f;
        bool enabled;
        bool result;
    };
    const Case cases[] = {
        {at(20, 15, true), 1, true, true},
        {at(20, 15, true), 1, false, false},
        {at(20, 15, true), 0.5f, true, false},
        {at(20, 15, true), 0.6f, true, true},
        {at(90, 15, true), 1, true, false},  // the right edge is outside
        {at(89.5f, 29.5f, true), 1, true, true},
        {pointer(-1, -1, true), 1, true, false},  // pointer outside the window
    };
    for (const Case& c : cases) {
        frame(c.input);
        EXPECT_EQ(button(ui, r, "Play", c.f, c.enabled), c.result)
            << c.input.mouseX << "," << c.input.mouseY << " f " << c.f;
    }
    frame(pointer(-1, -1, true));
    EXPECT_FALSE(ui.isHovered({-10, -10, 100, 100}));
    EXPECT_FALSE(navItem(ui, {-10, -10, 100, 100}, "News", 1, false));
    EXPECT_EQ(ui.value(widgetId("navItem", {-10, -10, 100, 100})), 0);
}

TEST_F(WidgetTest, OverlappingWidgetsBothSeeThePress) {
    frame(at(20, 15, true));
    EXPECT_TRUE(button(ui, {10, 10, 80, 20}, "A"));
    EXPECT_TRUE(choice(ui, {10, 10, 80, 20}, "B", "C"));
}

TEST_F(WidgetTest, CheckboxToggles) {
    bool value = false;
    frame(at(12, 12, true));
    EXPECT_TRUE(checkbox(ui, 10, 10, "Keep", value));
    EXPECT_TRUE(value);
    frame(at(12, 12, true));
    EXPECT_TRUE(checkbox(ui, 10, 10, "Keep", value));
    EXPECT_FALSE(value);
    // The label is part of the active area, below it is not.
    frame(at(10 + 16 + ui.measureText("Keep") - 1, 20, true));
    EXPECT_TRUE(checkbox(ui, 10, 10, "Keep", value));
    frame(at(12, 21, true));
    EXPECT_FALSE(checkbox(ui, 10, 10, "Keep", value));
}

TEST_F(WidgetTest, ButtonLabelCentredOrSliding) {
    frame();
    button(ui, {0, 0, 100, 20}, "HH", 1, true, ButtonStyle::normal);
    // The label is centred on x = 50: its left edge at 50 - 5.5.
    ASSERT_FALSE(batch.commands.empty());
    EXPECT_EQ(batch.commands.size(), 1u);
    EXPECT_EQ(quad(quadCount() - 2).x, roundUnits((50 - 5.5) * 2));

    frame();
    button(ui, {0, 0, 30, 20}, "HHHHHHHHHH", 1, true, ButtonStyle::normal);
    // Too wide: drawn under a clip of the body minus 6 units each side.
    ASSERT_EQ(batch.commands.size(), 2u);
    EXPECT_EQ(batch.commands[1].scissor, (PixelRect{12, 0, 36, 40}));
}

TEST_F(WidgetTest, SlabSpecklesOnlyOnWideBodies) {
    const std::uint32_t speckle = fadeShape(withAlpha(0x3A3E48FF, 140), 1);
    ASSERT_EQ(speckle & 0xFF, 77u);
    auto speckles = [&] {
        int n = 0;
        for (std::size_t i = 0; i < quadCount(); ++i)
            n += quadColour(i) == speckle;
        return n;
    };
    frame();
    slab(ui, {0, 0, 23, 20}, slabPalette(true, ButtonStyle::normal, 0), 1, false);
    EXPECT_EQ(speckles(), 0);
    frame();
    slab(ui, {0, 0, 60, 20}, slabPalette(true, ButtonStyle::normal, 0), 1, false);
    // Row one at x 7, 18, 29, 40; row two at 12, 26, 40: each ends left of 53.
    EXPECT_EQ(speckles(), 7);
}

TEST_F(WidgetTest, SlabRowsArePointed) {
    frame();
    slab(ui, {0, 0, 40, 20}, slabPalette(true, ButtonStyle::normal, 0), 1, false);
    // The first quad of each row is its outline; the insets run 5, 4, 4, 3, 3, 2, 2, 1, 1, 0.
    const int insets[] = {5, 4, 4, 3, 3, 2, 2, 1, 1, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5};
    std::size_t q = 0;
    for (int row = 0; row < 20; ++row) {
        const PixelRect outline = quad(q);
        EXPECT_EQ(outline.x, insets[row] * 2) << row;
        EXPECT_EQ(outline.y, row * 2) << row;
        q += (row == 0 || row == 19) ? 1 : 4;
    }
}

TEST_F(WidgetTest, ClickFocusesAndPlacesTheCaret) {
    const Rect field{0, 0, 100, 20};
    std::string text = "HHHH";  // boundaries at widths 0, 5, 11, 17, 23
    // Pointer offset 9 units into the text: the first midpoint right of it is (11 + 17) / 2.
    InputState input = at(4 + 9, 5, true);
    input.text = "x";
    frame(input);
    EXPECT_TRUE(textField(ui, field, text, "", 100));
    EXPECT_EQ(text, "HHxHH");
    EXPECT_EQ(ui.focusId, widgetId("textField", field));
    ui.endFrame();
    EXPECT_NE(ui.focusId, 0u);

    // Past the last midpoint the caret goes to the end.
    input = at(90, 5, true);
    input.text = "y";
    frame(input);
    textField(ui, field, text, "", 100);
    EXPECT_EQ(text, "HHxHHy");
}

TEST_F(WidgetTest, FocusMovesOrDrops) {
    const Rect a{0, 0, 100, 20};
    const Rect b{0, 30, 100, 20};
    std::string ta, tb;
    focus(a, ta);
    EXPECT_EQ(ui.focusId, widgetId("textField", a));
    // A click on the other field moves focus there in the same frame.
    frame(at(10, 35, true));
    textField(ui, a, ta, "", 10);
    textField(ui, b, tb, "", 10);
    EXPECT_EQ(ui.focusId, widgetId("textField", b));
    ui.endFrame();
    EXPECT_EQ(ui.focusId, widgetId("textField", b));
    // A click on empty space drops it at the end of the frame.
    frame(at(300, 300, true));
    textField(ui, a, ta, "", 10);
    textField(ui, b, tb, "", 10);
    EXPECT_NE(ui.focusId, 0u);
    ui.endFrame();
    EXPECT_EQ(ui.focusId, 0u);
    // Without focus typing goes nowhere.
    EXPECT_EQ(edit(a, "", typing("abc"), 10), "");
}

TEST_F(WidgetTest, EditingTable) {
    const Rect field{0, 0, 100, 20};
    struct Case {
        const char* start;
        InputState input;
        int maxChars;
        const char* result;
        bool changed;
    };
    const Case cases[] = {
        {"abc", typing("d"), 10, "abcd", true},
        {"abc", typing("", keyBackspace), 10, "ab", true},
        {"a\xC3\xA9", typing("", keyBackspace), 10, "a", true},  // a whole 2-byte character
        {"\xE2\x82\xAC", typing("", keyBackspace), 10, "", true},
        {"ab", typing("", keyLeft | keyBackspace), 10, "a", true},  // backspace, then left
        {"ab", typing("", keyHome | keyDelete), 10, "ab", false},   // delete at the end first
        {"abc", typing("d"), 3, "abc", false},                      // full
        {"ab", typing("\xC3\xA9\xC3\xA9"), 3, "ab\xC3\xA9", true},  // counted in characters
        {"",
         typing("a\tb\x7F"
                "c\x01"),
         10, "abc", true},  // control characters dropped
        {"", typing("\xF0\x9F\x98\x80"), 10, "\xF0\x9F\x98\x80", true},
    };
    for (const Case& c : cases) {
        std::string text = c.start;
        focus(field, text);
        bool changed = false;
        EXPECT_EQ(edit(field, text, c.input, c.maxChars, &changed), c.result) << c.start;
        EXPECT_EQ(changed, c.changed) << c.start;
    }
}

TEST_F(WidgetTest, CaretMovesByCharacters) {
    const Rect field{0, 0, 100, 20};
    std::string text = "a\xC3\xA9z";
    focus(field, text);
    text = edit(field, text, typing("", keyLeft), 10);
    text = edit(field, text, typing("", keyLeft), 10);
    text = edit(field, text, typing("X"), 10);
    EXPECT_EQ(text, "aX\xC3\xA9z");
    text = edit(field, text, typing("Y", keyEnd), 10);
    EXPECT_EQ(text, "aX\xC3\xA9zY");
    text = edit(field, text, typing("", keyRight | keyRight), 10);  // already at the end
    text = edit(field, text, typing("", keyHome), 10);
    text = edit(field, text, typing("", keyDelete), 10);
    EXPECT_EQ(text, "X\xC3\xA9zY");
}

TEST_F(WidgetTest, PlaceholderAndCaretDrawing) {
    const Rect field{0, 0, 100, 20};
    std::string text;
    frame();
    textField(ui, field, text, "Name", 10);
    // The placeholder has no shadow: one quad per glyph, all placeholder coloured.
    ASSERT_EQ(quadCount(), 4u);
    EXPECT_EQ(quadColour(0), colourPlaceholder);
    focus(field, text);
    frame();
    textField(ui, field, text, "Name", 10);
    ASSERT_EQ(quadCount(), 1u);  // the caret alone
    EXPECT_EQ(quad(0), (PixelRect{8, 2 * (roundUnits(10 - 3.5) - 2), 2, 18}));
}

TEST_F(WidgetTest, TabRing) {
    const Rect fields[] = {{0, 0, 100, 20}, {0, 30, 100, 20}, {0, 60, 100, 20}};
    std::string texts[3];
    auto drawForm = [&](bool tab, bool shift) {
        InputState input;
        input.shift = shift;
        frame(input);
        for (int i = 0; i < 3; ++i)
            inputField(ui, fields[i], texts[i], "", 10);
        bool flag = tab;
        ui.cycleFocus(flag);
        EXPECT_FALSE(flag && !ui.focusRing.empty());
        ui.endFrame();
    };
    auto focused = [&] {
        for (int i = 0; i < 3; ++i) {
            if (ui.focusId == widgetId("textField", fields[i])) return i;
        }
        return -1;
    };
    drawForm(false, false);
    EXPECT_EQ(focused(), -1);
    drawForm(true, false);
    EXPECT_EQ(focused(), 0);
    drawForm(true, false);
    EXPECT_EQ(focused(), 1);
    drawForm(true, false);
    drawForm(true, false);
    EXPECT_EQ(focused(), 0);  // wraps around
    drawForm(true, true);
    EXPECT_EQ(focused(), 2);  // Shift goes back
    // With no fields the flag stays set for the screen to use.
    frame();
    bool flag = true;
    ui.cycleFocus(flag);
    EXPECT_TRUE(flag);
}

TEST_F(WidgetTest, ScrollViewClampsAndEases) {
    const Rect view{0, 0, 200, 100};
    ScrollState state;
    InputState wheel = at(50, 50);
    wheel.wheel = -10;            // towards the user: down
    frame(wheel, 1280, 720, 10);  // a long frame settles the easing
    EXPECT_EQ(scrollView(ui, state, view, 500), 300);
    frame(wheel, 1280, 720, 10);
    EXPECT_EQ(scrollView(ui, state, view, 500), 400);  // at most content minus view
    EXPECT_EQ(state.target, 400);
    // Scroll bar: track and a thumb of 100 x 100 / 500 = 20 units at the bottom.
    ASSERT_EQ(quadCount(), 2u);
    EXPECT_EQ(quad(0), (PixelRect{394, 0, 4, 200}));
    EXPECT_EQ(quad(1), (PixelRect{394, 160, 4, 40}));

    // Easing: part of the way in a short frame.
    InputState up = at(50, 50);
    up.wheel = 1;
    frame(up, 1280, 720, 1.0f / 60);
    const int offset = scrollView(ui, state, view, 500);
    EXPECT_GT(offset, 370);
    EXPECT_LT(offset, 400);

    // Shorter content: clamped to 0, no bar.
    frame({}, 1280, 720, 10);
    EXPECT_EQ(scrollView(ui, state, view, 50), 0);
    EXPECT_EQ(quadCount(), 0u);

    // Outside the view, or under an overlay, the wheel does nothing.
    frame(wheel, 1280, 720, 10);
    ui.overlayOpen = true;
    EXPECT_EQ(scrollView(ui, state, view, 500), 0);
    ui.overlayOpen = false;
    InputState outside = at(300, 50);
    outside.wheel = -10;
    frame(outside, 1280, 720, 10);
    EXPECT_EQ(scrollView(ui, state, view, 500), 0);
}

TEST(StripMarkup, Table) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"**bold** and `code`", "bold and code"},
        {"snake_case and a__b and ___", "snake_case and a_b and _"},
        {"see [the site](https://example.com) now", "see the site now"},
        {"[*kept*](x)", "*kept*"},  // the label is copied as written
        {"[not a link] (x)", "[not a link] (x)"},
        {"[open", "[open"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stripMarkup(c.in), c.out) << c.in;
}

TEST_F(WidgetTest, NotesLayout) {
    struct Case {
        const char* text;
        float height;
    };
    const Case cases[] = {
        {"", 0},
        {"One line", 10},
        {"\n\nOne line", 10},   // leading empty lines take no room
        {"One\n\nTwo", 24},     // 10 + 4 + 10
        {"# Title", 12},        // heading at the start: no extra space
        {"Text\n# Title", 25},  // 10 + 3 + 12
        {"- item\n* item", 20},
        {"Text\r\n  \r\nMore\r\n", 28},  // CR LF, blank line of spaces, trailing line break
        {"###\nText", 10},               // a heading without text is left out
    };
    for (const Case& c : cases) {
        frame();
        EXPECT_EQ(drawNotes(ui, 10, 20, 200, c.text, false), c.height) << c.text;
        EXPECT_EQ(quadCount(), 0u);
    }
    // Wrapping: every wrapped line counts 10 units.
    frame();
    EXPECT_EQ(drawNotes(ui, 0, 0, 30, "HH HH HH HH", false), 20);
    EXPECT_EQ(drawNotes(ui, 0, 0, 30, "- HH HH HH HH", false), 40);  // 20 units left for text

    // Drawing: the bullet square, then its text 10 units in.
    frame();
    drawNotes(ui, 10, 20, 200, "- H", true);
    ASSERT_EQ(quadCount(), 3u);
    EXPECT_EQ(quad(0), (PixelRect{24, 46, 6, 6}));
    EXPECT_EQ(quadColour(0), colourHighlight);
    EXPECT_EQ(quad(2).x, 40);
    EXPECT_EQ(quadColour(2), 0xDADDE6FFu);
    // Second wrapped line of a paragraph: lineHeight + 1 units below the first.
    frame();
    drawNotes(ui, 0, 0, 10, "H H", true);
    ASSERT_EQ(quadCount(), 4u);
    EXPECT_EQ(quad(3).y - quad(1).y, 20);
}

}  // namespace
}  // namespace launcher
