// The widget vocabulary: shared shapes in the interface's pixel-art look, the interactive
// widgets and the page helpers. Immediate mode: each call lays out, handles this frame's input,
// draws at once and returns whether the user activated it in this frame. Activation happens on
// the press (enabled, fade above 0.5, pointer over the widget), not on the release, or by Enter,
// Space or a pad's A while the widget has the keyboard focus; every usable widget joins the
// frame's focus order (see Ui::focusable). The fade argument f (0..1) fades a widget in or out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/palette.h"
#include "ui/ui.h"

namespace launcher {

// Shapes, in units.
void pixelOutline(Ui& ui, const Rect& rect, std::uint32_t colour);
void bevel(Ui& ui, const Rect& rect, std::uint32_t light, std::uint32_t dark);
void card(Ui& ui, const Rect& rect, std::uint32_t colour = colourCard);
void fadedCard(Ui& ui, const Rect& rect, float f, std::uint32_t colour = colourCard);
void sunkenBox(Ui& ui, const Rect& rect, float f);

struct SlabPalette {
    std::uint32_t outline;
    std::uint32_t light;
    std::uint32_t face;
    std::uint32_t dark;
};
enum class ButtonStyle : std::uint8_t { normal = 0, primary = 1, danger = 2 };
// The palette of a button body: t is the hover animation value.
SlabPalette slabPalette(bool enabled, ButtonStyle style, float t);
SlabPalette selectedNavPalette();
// The body of buttons, navigation items and choices: a bar with pointed ends.
void slab(Ui& ui, const Rect& rect, const SlabPalette& palette, float f, bool pressed);

void chevron(Ui& ui, float x, float y, bool pointsRight, std::uint32_t colour);
void dropArrow(Ui& ui, float x, float y, bool pointsUp);
// A small label box; returns its width.
float badge(Ui& ui, float x, float y, std::string_view text, float f, std::uint32_t colour,
            std::uint32_t textColour);
// The logo at its own size with its periodic shine.
void logo(Ui& ui, float x, float y, float f);
// The logo's size in units.
void logoSize(const Ui& ui, float& w, float& h);

// Widgets.
bool button(Ui& ui, const Rect& rect, std::string_view label, float f = 1, bool enabled = true,
            ButtonStyle style = ButtonStyle::normal);
bool navItem(Ui& ui, const Rect& rect, std::string_view label, float f, bool selected,
             std::string_view badgeText = {});
// Label on the left, value between chevrons on the right; the caller cycles the value.
bool choice(Ui& ui, const Rect& rect, std::string_view label, std::string_view value, float f = 1,
            bool enabled = true);
// Toggles value when clicked and returns true then.
bool checkbox(Ui& ui, float x, float y, std::string_view label, bool& value, float f = 1);
// Edits text (at most maxChars characters); returns true when the text changed this frame.
bool textField(Ui& ui, const Rect& rect, std::string& text, std::string_view placeholder,
               int maxChars, float f = 1);
// The framed text field of forms; joins the frame's focus ring.
bool inputField(Ui& ui, const Rect& rect, std::string& text, std::string_view placeholder,
                int maxChars);

// Scrolling state of a page, in units: where the page is drawn and where it glides to.
struct ScrollState {
    float offset = 0;
    float target = 0;
    bool operator==(const ScrollState&) const = default;
};
// Scrolls with the wheel over view and draws a scroll bar when the content is taller; returns
// the offset in whole units to subtract from the content's y.
int scrollView(Ui& ui, ScrollState& state, const Rect& view, float contentHeight);

// Removes inline markup: "*" and "`", doubled underscores, and link targets ("[label](url)"
// leaves label).
std::string stripMarkup(std::string_view text);
// Lays out (and draws when draw is set) a small Markdown-like text: "#" headings, "- " or "* "
// bullets, paragraphs. Returns its height in units.
float drawNotes(Ui& ui, float x, float y, float width, std::string_view text, bool draw);

}  // namespace launcher
