// The gallery's pages. Widget states are staged by moving the pointer between widget calls and
// setting the hover animation to its end value, so one frame shows every state side by side.
#include <algorithm>
#include <string>

#include "gallery.h"
#include "ui/palette.h"
#include "ui/ui_art.h"
#include "ui/widgets.h"

namespace launcher::gallery {
namespace {

// Left edges 88 units apart with cells of 80 leave gaps of 8. The space left of 64 holds the row
// labels, and the last cell ends at 408 of the window's 420 units.
constexpr float columns[] = {64, 152, 240, 328};
constexpr float columnWidth = 80;

// Puts the pointer on rect's centre (held down when pressed) with the hover animation finished.
void pointAt(Ui& ui, const Rect& r, std::string_view kind, bool pressed) {
    // Input positions are in pixels while rects are in units, hence the scale: for cell(1, 16) the
    // centre is (192, 26), which at scale 2 becomes (384, 52).
    ui.input = InputState{};
    ui.input.mouseX = (r.x + r.w / 2) * ui.guiScale;
    ui.input.mouseY = (r.y + r.h / 2) * ui.guiScale;
    ui.input.mouseDown = pressed;
    // Widget values are stored by an id made from kind and rect. Both must be the ones the widget
    // uses for itself, or the finished animation lands under an id that nobody reads.
    ui.widgetValues[widgetId(kind, r)] = 1;
}

// A pointer set by pointAt stays until it is replaced, so this is called before each widget that
// must not react to it.
void noPointer(Ui& ui) {
    ui.input = InputState{};
}

void rowLabel(Ui& ui, float y, std::string_view text) {
    ui.drawText(6, y + 6, text, colourMuted, {1, true, false, TextAlign::left});
}

// The column is not range-checked and must be 0 to 3. The same arguments must go to pointAt and to
// the widget, so that both work from one rect.
Rect cell(int column, float y, float h = 20) {
    return {columns[column], y, columnWidth, h};
}

}  // namespace

void drawWidgets(Ui& ui) {
    // These headings fit the button rows. Some later rows use the columns differently: the last
    // navItem is a selected one, and the input fields show focus there.
    const char* states[] = {"idle", "hovered", "pressed", "disabled"};
    for (int c = 0; c < 4; ++c) {
        ui.drawText(columns[c] + columnWidth / 2, 4, states[c], colourBody,
                    {1, true, false, TextAlign::centre});
    }
    float y = 16;
    const char* styles[] = {"button", "primary", "danger"};
    // The index is cast to ButtonStyle, so the labels above must stay in the order of that enum.
    // The kind given to pointAt is "button" for all three styles.
    for (int style = 0; style < 3; ++style) {
        rowLabel(ui, y, styles[style]);
        noPointer(ui);
        button(ui, cell(0, y), "Play", 1, true, static_cast<ButtonStyle>(style));
        pointAt(ui, cell(1, y), "button", false);
        button(ui, cell(1, y), "Play", 1, true, static_cast<ButtonStyle>(style));
        pointAt(ui, cell(2, y), "button", true);
        button(ui, cell(2, y), "Play", 1, true, static_cast<ButtonStyle>(style));
        noPointer(ui);
        button(ui, cell(3, y), "Play", 1, false, static_cast<ButtonStyle>(style));
        // Cells are 20 units high and the rows 26 apart, which leaves 6 between them.
        y += 26;
    }

    rowLabel(ui, y, "navItem");
    noPointer(ui);
    navItem(ui, cell(0, y), "News", 1, false);
    pointAt(ui, cell(1, y), "navItem", false);
    navItem(ui, cell(1, y), "Profiles", 1, false, "3");
    pointAt(ui, cell(2, y), "navItem", true);
    navItem(ui, cell(2, y), "Skin", 1, false);
    noPointer(ui);
    navItem(ui, cell(3, y), "Log (sel.)", 1, true, "12");
    y += 26;

    rowLabel(ui, y, "choice");
    noPointer(ui);
    choice(ui, cell(0, y), "Mode", "On");
    pointAt(ui, cell(1, y), "choice", false);
    choice(ui, cell(1, y), "Mode", "On");
    pointAt(ui, cell(2, y), "choice", true);
    choice(ui, cell(2, y), "Mode", "On");
    noPointer(ui);
    choice(ui, cell(3, y), "Mode", "On", 1, false);
    y += 26;

    rowLabel(ui, y, "inputField");
    std::string empty;
    std::string name = "Player_One";
    std::string longText = "A rather long text that scrolls";
    noPointer(ui);
    inputField(ui, cell(0, y, 18), empty, "Name", 32);
    // The kind here is "textField", although the function is called inputField; the focus ids
    // below use the same word.
    pointAt(ui, cell(1, y, 18), "textField", false);
    inputField(ui, cell(1, y, 18), name, "Name", 32);
    noPointer(ui);
    // Focus goes by id and not by the pointer, so it is set just before the field is drawn and
    // replaced before the next one.
    ui.focusId = widgetId("textField", cell(2, y, 18));
    ui.widgetValues[ui.focusId] = 6;  // caret after "Player"
    inputField(ui, cell(2, y, 18), name, "Name", 32);
    ui.focusId = widgetId("textField", cell(3, y, 18));
    // 99 lies well past the 31 characters of longText, asking for a caret at the end so that the
    // field shows its scrolled state.
    ui.widgetValues[ui.focusId] = 99;
    inputField(ui, cell(3, y, 18), longText, "Name", 64);
    ui.drawText(columns[2] + columnWidth / 2, y + 20, "focused", colourMuted,
                {1, true, false, TextAlign::centre});
    ui.drawText(columns[3] + columnWidth / 2, y + 20, "focused, scrolled", colourMuted,
                {1, true, false, TextAlign::centre});
    // This row takes more height than the others because of the captions drawn 20 units below its
    // top.
    y += 32;

    rowLabel(ui, y, "checkbox");
    bool off = false;
    bool on = true;
    noPointer(ui);
    checkbox(ui, columns[0], y + 4, "Off", off);
    checkbox(ui, columns[1], y + 4, "On", on);
    // The target is 11 by 11 units at the checkbox's own position, which puts the pointer 5.5
    // units in from its corner.
    pointAt(ui, {columns[2], y + 4, 11, 11}, "", false);
    checkbox(ui, columns[2], y + 4, "Hovered", on);
    noPointer(ui);
    checkbox(ui, columns[3], y + 4, "Faded", on, 0.4f);
    y += 22;

    rowLabel(ui, y, "shapes");
    card(ui, {columns[0], y, 36, 24});
    // Shapes in this row are placed by hand: a 36-unit card and a gap of 6 give the offset of 42.
    sunkenBox(ui, {columns[0] + 42, y, 36, 24}, 1);
    badge(ui, columns[1], y, "NEW", 1, 0xC8372DFF, 0xFFFFFFFF);
    badge(ui, columns[1] + 30, y, "faded", 0.5f, 0x2D7DC8FF, 0xFFFFFFFF);
    chevron(ui, columns[1], y + 16, false, colourAccent);
    chevron(ui, columns[1] + 8, y + 16, true, colourAccent);
    dropArrow(ui, columns[1] + 20, y + 16, true);
    dropArrow(ui, columns[1] + 30, y + 16, false);
    pixelOutline(ui, {columns[1] + 42, y + 13, 30, 10}, colourAccent);
    slab(ui, {columns[2], y, 20, 20}, slabPalette(true, ButtonStyle::normal, 0), 1, false);
    // The label is deliberately wider than the 54 units of the button, to show what happens to
    // text that does not fit.
    button(ui, {columns[2] + 26, y, 54, 20}, "Much too long a label", 1, true, ButtonStyle::normal);
    fadedCard(ui, {columns[3], y, 36, 24}, 0.5f);
    ui.fillRect({columns[3] + 42, y + 12, 38, 1}, colourDivider);
    // y is 230 after this step: 16 + 3 * 26 + 26 + 26 + 32 + 22 + 30. The window is 260 units
    // high, so a further row would push the logos out of the picture.
    y += 30;

    logo(ui, 6, y, 1);
    // The first logo has been drawn with the time given by shoot. Changing it in mid-frame affects
    // only what follows, and shoot sets it again for the next picture.
    ui.time = 1.75;  // the shine mid-sweep on the second logo
    logo(ui, 212, y, 1);

    // A tooltip near the pointer, drawn by endFrame.
    ui.input = InputState{};
    // The pointer is placed after the last widget call, so no widget reacts to it. At x 330 only
    // 90 of the 420 units remain to its right, less than a tooltip's 200, so the picture shows how
    // it is kept inside.
    ui.input.mouseX = 330 * ui.guiScale;
    ui.input.mouseY = 236 * ui.guiScale;
    ui.setTooltip("Tooltips wrap at 200 units and stay inside the window, like this one does.");
}

void drawTextSamples(Ui& ui) {
    float y = 6;
    const TextStyle plain{1, false, false, TextAlign::left};
    const TextStyle shadow{1, true, false, TextAlign::left};
    ui.drawText(6, y, "Plain: The quick brown fox jumps over the lazy dog 0123456789", colourText,
                plain);
    y += 11;
    ui.drawText(6, y, "Shadow: THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG !?.,:;'\"()[]",
                colourText, shadow);
    y += 11;
    ui.drawText(6, y, "Bold: The quick brown fox jumps over the lazy dog", colourText,
                {1, true, true, TextAlign::left});
    y += 11;
    std::string codes = "Codes:";
    const char digits[] = "0123456789abcdef";
    // The bytes C2 A7 are the section sign in UTF-8, which starts a colour code. The digit is
    // added twice, once as the code and once as the visible character, giving "§00 §11" and so on
    // up to "§ff".
    for (int i = 0; i < 16; ++i) {
        codes += " \xC2\xA7";
        codes += digits[i];
        codes += digits[i];
    }
    ui.drawText(6, y, codes, 0xFFFFFFFF, shadow);
    y += 11;
    // The literal is split before "cred" because a hex escape takes in every hex digit that
    // follows, so "\xA7c" would be read as one escape. The letters l, r and L are not hex digits
    // and can follow directly. The last sign has no code after it, which is a case of its own.
    ui.drawText(6, y,
                "plain \xC2\xA7lbold \xC2\xA7"
                "cred ends bold \xC2\xA7lred bold "
                "\xC2\xA7rreset \xC2\xA7Lupper case, sign at the end \xC2\xA7",
                colourBody, shadow);
    y += 11;
    // Besides dashes, arrows and accented letters, this line tries a character labelled as unknown
    // and a CR LF at the very end.
    ui.drawText(6, y,
                "Symbols: \xE2\x80\x93 \xE2\x80\x94 \xE2\x80\xA2 \xE2\x80\xA6 \xE2\x86\x90 "
                "\xE2\x86\x91 \xE2\x86\x92 \xE2\x86\x93 \xC3\xA9\xC3\xA0\xC3\xBC\xC3\x9F\xC3\xB1 "
                "\xC2\xA9 \xC2\xB0  unknown: \xE4\xB8\x80  CR LF:\r\n",
                colourBody, shadow);
    y += 11;
    ui.drawText(6, y, "Scale 2", colourHighlight, {2, true, false, TextAlign::left});
    ui.drawText(200, y, "left", colourSuccess, {1, true, false, TextAlign::left});
    ui.drawText(300, y, "centre", colourError, {1, true, false, TextAlign::centre});
    ui.drawText(410, y, "right", colourAccentText, {1, true, false, TextAlign::right});
    // These ticks mark x 300 and 410, the anchors passed for the centred and right-aligned words,
    // so a shift in alignment shows at once.
    ui.fillRect({300, y + 10, 1, 4}, colourAccent);
    ui.fillRect({410, y + 10, 1, 4}, colourAccent);
    y += 22;

    const Rect box{6, y, 150, 96};
    card(ui, box);
    // The wrap width of 140 is the box less 5 units on each side, matching the offset the text is
    // drawn at. Wrapping and drawing get the same style so that the measured widths hold.
    const std::string wrapped = ui.wrapText(
        "Wrapped text keeps \xC2\xA7"
        "ecolour codes \xC2\xA7lacross the line "
        "breaks\xC2\xA7r that wrapping adds, and a verylongwordthatdoesnotfitatall "
        "stays whole.\nA line break starts a new line.",
        box.w - 10, shadow);
    ui.drawText(box.x + 5, box.y + 5, wrapped, colourBody, shadow);

    // The card starts 8 units after the wrapped text's box, which ends at 156, and ends at 414,
    // keeping the margin of 6 on a page of 420 units.
    const Rect notes{164, y, 250, 126};
    card(ui, notes);
    drawNotes(ui, notes.x + 6, notes.y + 5, notes.w - 12,
              "# Release 1.4\n"
              "The **new** launcher draws its own `interface`.\n"
              "\n"
              "- Faster start-up with a [packed atlas](https://example.com/atlas)\n"
              "- Text wraps at word boundaries, even in long bullet points like this one\n"
              "* Stars make bullets too\n"
              "## Fixes\n"
              "snake_case__names keep one underscore.",
              true);
}

void drawSprites(Ui& ui) {
    float x = 6;
    float y = 6;
    float rowHeight = 0;
    for (int id = 0; id < spriteCount; ++id) {
        const Sprite& sprite = ui.sprites[id];
        // A sprite without an atlas index keeps this 9 by 9 size, so its id still gets a place and
        // a label on the page.
        float w = 9, h = 9;
        if (sprite.atlasIndex >= 0) {
            w = static_cast<float>(ui.atlas.placements[sprite.atlasIndex].w);
            h = static_cast<float>(ui.atlas.placements[sprite.atlasIndex].h);
        }
        // At least 40 units are required even for a narrow sprite: on a page of 420 units, x 380
        // with a width of 9 gives 420, beyond the limit of 414, and starts a new row.
        if (x + std::max(w, 40.0f) > ui.width - 6) {
            x = 6;
            // rowHeight is the tallest sprite of the row just finished, and the extra 14 makes
            // room for the number under it.
            y += rowHeight + 14;
            rowHeight = 0;
        }
        ui.fillRect({x - 1, y - 1, w + 2, h + 2}, 0x2A2E38FF);
        ui.drawSprite(id, {x, y, w, h}, 0xFFFFFFFF);
        ui.drawText(x, y + h + 2, std::to_string(id), colourMuted,
                    {1, false, false, TextAlign::left});
        rowHeight = std::max(rowHeight, h);
        // The minimum of 14 keeps the numbers of narrow sprites apart: a sprite 9 units wide moves
        // x on by 22.
        x += std::max(w, 14.0f) + 8;
    }
    // The loop adds a row's height only when the next row starts, so the last row is still to be
    // counted here.
    y += rowHeight + 16;
    ui.drawText(6, y, "Nine-slice sprites stretched (borders keep their size):", colourBody);
    y += 12;
    x = 6;
    for (int id : {spritePanel, spriteSlot, spriteSelector, spriteTooltip, spriteButton,
                   spriteToastNowPlaying}) {
        // Each sprite is stretched twice, to a large panel and to a strip only 6 units high, where
        // little or no room is left between the borders.
        ui.drawSprite(id, {x, y, 56, 34}, 0xFFFFFFFF);
        ui.drawSprite(id, {x, y + 40, 56, 6}, 0xFFFFFFFF);
        x += 62;
    }
    // Six steps of 62 have brought x to 378, so this last sprite ends at 418, just inside a page
    // of 420 units.
    ui.drawSprite(spriteButton, {x, y, 40, 40}, 0x80FF80FF);  // tinted
}

}  // namespace launcher::gallery
