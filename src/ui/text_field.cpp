// Single-line text editing: caret, click to place it, keys, typed and pasted text, horizontal
// scrolling, and the framed form field with its focus ring.
#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/utf8.h"
#include "ui/widgets.h"

namespace launcher {
namespace {

// Byte offsets where characters start, plus the text's length.
std::vector<std::size_t> boundaries(std::string_view text) {
    // Malformed bytes still advance pos, because nextCodePoint consumes at least one byte, so the
    // loop ends on bad input too.
    std::vector<std::size_t> list;
    std::size_t pos = 0;
    while (pos < text.size()) {
        list.push_back(pos);
        nextCodePoint(text, pos);
    }
    // The closing entry keeps the list from being empty and makes the end of the text a valid
    // caret stop. A one-byte character followed by a two-byte one gives 0, 1, 3: two characters,
    // three stops.
    list.push_back(text.size());
    return list;
}

}  // namespace

bool textField(Ui& ui, const Rect& r, std::string& text, std::string_view placeholder, int maxChars,
               float f) {
    // The id depends on the rectangle, so a field drawn elsewhere starts with fresh state. The
    // caret, scroll and blink time are kept between frames under id, id + 1 and id + 2.
    const std::uint32_t id = widgetId("textField", r);
    const TextStyle style{1, true, false, TextAlign::left};
    const std::string original = text;
    std::vector<std::size_t> bounds = boundaries(text);
    auto count = [&] { return static_cast<int>(bounds.size()) - 1; };
    // The caret counts characters, not bytes. It is clamped because the caller may have shortened
    // the text since the last frame.
    int caret = std::clamp(static_cast<int>(ui.value(id)), 0, count());
    const int originalCaret = caret;
    float scroll = ui.value(id + 1);
    float blink = ui.value(id + 2);

    if (f > 0.5f && ui.input.mousePressed && ui.isHovered(r)) {
        ui.focusId = id;
        ui.focusTakenThisFrame = true;
        ui.focusedTraits = FocusTraits{.takesText = true};
        // Pixels become units, then an offset into the unscrolled text, whose left edge is drawn
        // at r.x + 4.
        const float pointer = ui.input.mouseX / ui.guiScale - (r.x + 4) + scroll;
        caret = count();
        for (int i = 0; i < count(); ++i) {
            const std::string_view view(text);
            const float middle = (ui.measureText(view.substr(0, bounds[i]), style) +
                                  ui.measureText(view.substr(0, bounds[i + 1]), style)) /
                                 2;
            // The caret goes before the first character whose middle lies right of the pointer,
            // otherwise at the end. With characters 6 units wide the middles are 3 and 9, so a
            // click at 7 gives caret 1.
            if (middle > pointer) {
                caret = i;
                break;
            }
        }
    }

    // Read after the click, so keys and text arriving in the same frame already reach a newly
    // focused field.
    const bool focused = ui.focusId == id;
    if (focused) {
        const std::uint16_t keys = ui.input.keys;
        if ((keys & keyBackspace) && caret > 0) {
            // Whole characters are erased, and bounds must be rebuilt before anything else indexes
            // it, as the later offsets have shifted.
            text.erase(bounds[caret - 1], bounds[caret] - bounds[caret - 1]);
            --caret;
            bounds = boundaries(text);
        }
        if ((keys & keyDelete) && caret < count()) {
            text.erase(bounds[caret], bounds[caret + 1] - bounds[caret]);
            bounds = boundaries(text);
        }
        if (keys & keyLeft) caret = std::max(caret - 1, 0);
        if (keys & keyRight) caret = std::min(caret + 1, count());
        if (keys & keyHome) caret = 0;
        if (keys & keyEnd) caret = count();

        const std::string_view typed = ui.input.text;
        std::size_t pos = 0;
        while (pos < typed.size()) {
            const std::size_t start = pos;
            const std::uint32_t cp = nextCodePoint(typed, pos);
            // Control characters, such as the line breaks in pasted text, are skipped while the
            // rest is kept.
            if (cp < 32 || cp == 127) continue;
            // The limit counts characters and only stops insertion; a text that is already longer
            // is left alone.
            if (count() >= maxChars) break;
            text.insert(bounds[caret], typed.substr(start, pos - start));
            bounds = boundaries(text);
            ++caret;
        }
    }

    // An edit or caret move restarts the blink, so the caret shows at once.
    blink = (text == original && caret == originalCaret) ? blink + ui.dt : 0.0f;

    const std::string_view view(text);
    const float iw = r.w - 8;
    const float cw = ui.measureText(view.substr(0, bounds[caret]), style);
    const float tw = ui.measureText(view, style);
    // Scrolls just enough to keep the caret in view, with 2 units to spare on the right. With iw
    // 92 and the caret at 120, scroll becomes 30.
    if (cw < scroll)
        scroll = cw;
    else
        scroll = std::max({scroll, cw - iw + 2, 0.0f});
    // After deletions this pulls the text back so that no needless gap stays at the right end.
    scroll = std::min(scroll, std::max(tw - iw + 2, 0.0f));

    ui.pushClip({r.x + 3, r.y + 1, r.w - 6, r.h - 2});
    const auto ty = static_cast<float>(roundUnits(r.y + r.h / 2 - ui.capHeight / 2) - 1);
    if (!text.empty() || focused) {
        ui.drawText(r.x + 4 - roundUnits(scroll), ty, text, fadeText(colourText, f), style);
        const float phase = std::fmod(blink, 1.0f);
        // The caret shows for the first 0.55 of each second. At phase 0.2 the next redraw is due
        // in 0.35 s, at phase 0.7 in 0.3 s.
        if (focused) ui.changesAt(ui.time + (phase < 0.55f ? 0.55f - phase : 1.0f - phase));
        if (focused && phase < 0.55f) {
            ui.fillRect({r.x + 4 + roundUnits(cw - scroll), ty - 1, 1, ui.capHeight + 2},
                        fadeText(colourText, f));
        }
    } else {
        ui.drawText(r.x + 4, ty, placeholder, fadeText(colourPlaceholder, f),
                    TextStyle{1, false, false, TextAlign::left});
    }
    ui.popClip();

    ui.widgetValues[id] = static_cast<float>(caret);
    ui.widgetValues[id + 1] = scroll;
    ui.widgetValues[id + 2] = blink;
    // Compares with the text at entry, so caret moves, or edits that cancel out within the frame,
    // report no change.
    return text != original;
}

bool inputField(Ui& ui, const Rect& r, std::string& text, std::string_view placeholder,
                int maxChars) {
    // Must be hashed exactly as in textField, or the outline and the focus order would refer to a
    // different widget.
    const std::uint32_t id = widgetId("textField", r);
    sunkenBox(ui, r, 1);
    if (ui.focusId == id)
        pixelOutline(ui, r, colourAccent);
    else if (ui.isHovered(r))
        pixelOutline(ui, r, 0x5A606CFF);
    const bool changed = textField(ui, r, text, placeholder, maxChars, 1);
    ui.focusable(id, r, FocusTraits{.takesText = true});
    return changed;
}

}  // namespace launcher
