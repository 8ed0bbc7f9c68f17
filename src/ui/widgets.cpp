// Buttons, navigation items, choices and check boxes.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "ui/widgets.h"

namespace launcher {
namespace {

// A press on the widget, or Enter, Space or a pad's A while it has the focus. Only a usable
// widget (enabled, faded in above half) joins the focus order.
bool activated(Ui& ui, std::string_view kind, const Rect& rect, float f, bool enabled,
               FocusTraits traits = {}) {
    if (!enabled || f <= 0.5f) return false;
    // Called before the mouse test and kept out of the || below, so the widget joins the focus
    // order in every frame, also when it is clicked.
    const bool byKey = ui.focusable(widgetId(kind, rect), rect, traits);
    // The mouse acts on the press, not on the release.
    return byKey || (ui.input.mousePressed && ui.isHovered(rect));
}

// The text row of a label centred vertically in rect.
float labelRow(const Ui& ui, const Rect& rect) {
    // Centres by the height of capitals: a row at y 0 and 20 high with capHeight 7 gives 6.5,
    // rounded to 7, less 1 is 6.
    return static_cast<float>(roundUnits(rect.y + rect.h / 2 - ui.capHeight / 2) - 1);
}

}  // namespace

bool button(Ui& ui, const Rect& r, std::string_view label, float f, bool enabled,
            ButtonStyle style) {
    // A disabled button never counts as hovered, so its highlight eases back to 0 and it cannot
    // look pressed.
    const bool hovered = enabled && ui.isHovered(r);
    const float t = ui.hoverAnim(r, "button", hovered ? 1.0f : 0.0f, 22);
    const bool pressedLook = hovered && ui.input.mouseDown;
    slab(ui, r, slabPalette(enabled, style, t), f, pressedLook);

    std::uint32_t colour = mixColour(colourLabel, colourAccentText, t);
    // Disabled is tested first, so it also wins over the primary style's dark label.
    if (!enabled)
        colour = colourDisabled;
    else if (style == ButtonStyle::primary)
        colour = 0x2A1A04FF;
    const TextStyle text{1, enabled && style != ButtonStyle::primary, false, TextAlign::left};
    const float ty = labelRow(ui, r) + (pressedLook ? 1 : 0);
    // The label may use the width less 6 units on each side.
    const float overflow = ui.measureText(label, text) - (r.w - 12);
    if (overflow > 0) {
        // Too long: the label slides back and forth inside the body.
        ui.pushClip({r.x + 6, r.y, r.w - 12, r.h});
        // The position depends on ui.time, so a new frame is needed even without input.
        ui.keepAnimating();
        // Longer overflows get more time: 40 units take 20 s there and back, and anything up to 6
        // takes 3 s.
        const double period = std::max(3.0, overflow / 2.0);
        // k swings between 1 and -1, and the sine around the cosine makes it linger at both ends.
        // At -1 the label's start sits at the left margin; at 1 it has moved left by the whole
        // overflow, which shows its end.
        const double k =
            std::sin(std::cos(ui.time * 2 * std::numbers::pi / period) * std::numbers::pi / 2);
        const auto lx = static_cast<float>(roundUnits(r.x + 6 - (k / 2 + 0.5) * overflow));
        ui.drawText(lx, ty, label, fadeText(colour, f), text);
        ui.popClip();
    } else {
        TextStyle centred = text;
        centred.align = TextAlign::centre;
        ui.drawText(static_cast<float>(roundUnits(r.x + r.w / 2)), ty, label, fadeText(colour, f),
                    centred);
    }
    // Evaluated after drawing, so the caller acts on the result once the button is already in the
    // frame. A primary button is what an opened dialog focuses first.
    return activated(ui, "button", r, f, enabled,
                     FocusTraits{.preferred = style == ButtonStyle::primary});
}

bool navItem(Ui& ui, const Rect& r, std::string_view label, float f, bool selected,
             std::string_view badgeText) {
    const bool hovered = ui.isHovered(r);
    const float t = ui.hoverAnim(r, "navItem", hovered ? 1.0f : 0.0f, 22);
    const bool pressedLook = hovered && ui.input.mouseDown;
    bool drawnPressed = false;
    if (selected) {
        // The selected item is drawn pushed in whether or not the mouse is on it.
        slab(ui, r, selectedNavPalette(), f, true);
        drawnPressed = true;
    } else if (pressedLook) {
        slab(ui, r, slabPalette(true, ButtonStyle::normal, t), f, true);
        drawnPressed = true;
    } else {
        slab(ui, r, slabPalette(true, ButtonStyle::normal, t), f, false);
    }
    // Label and badge move down one unit together with the pushed-in slab.
    const float press = drawnPressed ? 1.0f : 0.0f;
    const std::uint32_t colour =
        selected ? colourAccentText : mixColour(colourLabel, colourAccentText, t);
    ui.drawText(static_cast<float>(roundUnits(r.x + 10)), labelRow(ui, r) + press, label,
                fadeText(colour, f));
    if (!badgeText.empty()) {
        // The badge is measured first because its right edge is fixed, 10 units inside the item.
        const float w = ui.measureText(badgeText) + 6;
        badge(ui, r.x + r.w - 10 - w, static_cast<float>(roundUnits(r.y + r.h / 2 - 5)) + press,
              badgeText, f, 0xC8372DFF, 0xFFFFFFFF);
    }
    return activated(ui, "navItem", r, f, true, FocusTraits{.inList = true});
}

// Only reports that it was activated; the value is a text to show, and picking the next one is
// left to the caller.
bool choice(Ui& ui, const Rect& r, std::string_view label, std::string_view value, float f,
            bool enabled) {
    const bool hovered = enabled && ui.isHovered(r);
    const float t = ui.hoverAnim(r, "choice", hovered ? 1.0f : 0.0f, 22);
    const bool pressedLook = hovered && ui.input.mouseDown;
    slab(ui, r, slabPalette(enabled, ButtonStyle::normal, t), f, pressedLook);
    const float ty = labelRow(ui, r);
    // The value ends 16 units before the right edge, which leaves room for the right arrow at 12.
    const float vx = r.x + r.w - 16 - ui.measureText(value);

    // The label's clip ends at vx - 12, 4 units before the left arrow at vx - 8, so a long label
    // is cut off instead of running into it. The max keeps the width positive when the value takes
    // nearly all the room.
    ui.pushClip({r.x + 6, r.y, std::max(vx - r.x - 18, 1.0f), r.h});
    const std::uint32_t labelColour =
        enabled ? mixColour(colourLabel, 0xFFFFFFFF, t) : colourDisabled;
    ui.drawText(r.x + 10, ty, label, fadeText(labelColour, f));
    ui.popClip();
    ui.drawText(vx, ty, value, fadeText(enabled ? colourAccentText : colourDisabled, f));

    const std::uint32_t arrows =
        enabled ? withAlpha(colourAccent, alphaOf(std::clamp((t / 2 + 0.5f) * f, 0.0f, 1.0f), 1))
                : withAlpha(colourDisabled, alphaOf(std::clamp((t / 2 + 0.5f) * f, 0.0f, 1.0f), 1));
    chevron(ui, vx - 8, ty + 1, false, arrows);
    chevron(ui, r.x + r.w - 12, ty + 1, true, arrows);
    return activated(ui, "choice", r, f, enabled);
}

bool checkbox(Ui& ui, float x, float y, std::string_view label, bool& value, float f) {
    // The label belongs to the clickable area; the 16 matches the label's offset from the box. As
    // the area is hashed into the id, a label of another width makes it a different widget.
    const Rect area{x, y, ui.measureText(label) + 16, 11};
    const bool hovered = ui.isHovered(area);
    bool changed = false;
    // Handled before drawing, so the tick already shows the new state in the frame of the click.
    if (activated(ui, "checkbox", area, f, true)) {
        value = !value;
        changed = true;
    }
    const Rect box{x, y, 11, 11};
    sunkenBox(ui, box, f);
    if (hovered) pixelOutline(ui, box, withAlpha(colourAccent, alphaOf(1, f)));
    if (value) {
        const std::uint32_t tick = withAlpha(colourAccent, alphaOf(1, f));
        // Offsets of bars 1 wide and 2 high inside the box: down from column 2 to 4, then up to
        // column 8.
        static constexpr float marks[][2] = {{2, 4}, {3, 5}, {4, 6}, {4, 6},
                                             {5, 5}, {6, 4}, {7, 3}, {8, 2}};
        for (const auto& m : marks)
            ui.fillRect({x + m[0], y + m[1], 1, 2}, tick);
    }
    // Centres the label on the 11-unit box: with capHeight 7 the row is y + 2 - 1.
    ui.drawText(x + 16, y + roundUnits((11 - ui.capHeight) / 2) - 1, label,
                fadeText(hovered ? colourAccentText : 0xFFFFFFFF, f));
    return changed;
}

}  // namespace launcher
