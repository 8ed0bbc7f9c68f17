// The shapes that give the interface its look: outlines, bevels, cards, sunken boxes, the slab
// body of buttons, chevrons, arrows, badges and the logo. All drawn with fillRect in units.
#include <algorithm>
#include <cmath>

#include "ui/widgets.h"

namespace launcher {

void pixelOutline(Ui& ui, const Rect& r, std::uint32_t colour) {
    // The corners stay empty, which makes them look rounded. On a rectangle thinner than 2 units
    // the cut would give negative lengths, so there the sides run their full length.
    const float cut = std::min(r.w, r.h) < 2 ? 0.0f : 1.0f;
    ui.fillRect({r.x + cut, r.y, r.w - 2 * cut, 1}, colour);
    ui.fillRect({r.x + cut, r.y + r.h - 1, r.w - 2 * cut, 1}, colour);
    ui.fillRect({r.x, r.y + cut, 1, r.h - 2 * cut}, colour);
    ui.fillRect({r.x + r.w - 1, r.y + cut, 1, r.h - 2 * cut}, colour);
}

// Runs one unit inside the outline. The upright strips start at y + 2 and are h - 4 tall, so they
// do not overlap the horizontal ones; an overlap would show as a stronger spot when the colours
// are translucent.
void bevel(Ui& ui, const Rect& r, std::uint32_t light, std::uint32_t dark) {
    ui.fillRect({r.x + 1, r.y + 1, r.w - 2, 1}, light);
    ui.fillRect({r.x + 1, r.y + 2, 1, r.h - 4}, light);
    ui.fillRect({r.x + 1, r.y + r.h - 2, r.w - 2, 1}, dark);
    ui.fillRect({r.x + r.w - 2, r.y + 2, 1, r.h - 4}, dark);
}

void card(Ui& ui, const Rect& rect, std::uint32_t colour) {
    fadedCard(ui, rect, 1, colour);
}

// One fade factor f governs fill, outline and bevel, so the card appears and vanishes as a whole.
// The outline and bevel constants end in 00 because their alpha is computed by alphaOf.
void fadedCard(Ui& ui, const Rect& r, float f, std::uint32_t colour) {
    ui.fillRect({r.x + 1, r.y + 1, r.w - 2, r.h - 2}, fadeShape(colour, f));
    pixelOutline(ui, r, withAlpha(0x0C0D1000, alphaOf(1, f)));
    bevel(ui, r, withAlpha(0xFFFFFF00, alphaOf(0.09f, f)),
          withAlpha(0x00000000, alphaOf(0.35f, f)));
}

void sunkenBox(Ui& ui, const Rect& r, float f) {
    // The fill stays one unit inside the edge, leaving that ring to the outline. At 233 of 255 its
    // alpha is about 0.91, so a little of the background shows through.
    ui.fillRect({r.x + 1, r.y + 1, r.w - 2, r.h - 2},
                withAlpha(0x12141800, alphaOf(233 / 255.0f, f)));
    pixelOutline(ui, r, withAlpha(0x0C0D1000, alphaOf(1, f)));
    // Dark above and left, light below and right: the box looks pressed in.
    bevel(ui, r, withAlpha(0x00000000, alphaOf(115 / 255.0f, f)),
          withAlpha(0xFFFFFF00, alphaOf(20 / 255.0f, f)));
}

// Disabled comes first and ignores both style and t, so such a button does not react. Danger
// differs from the ordinary style only in its outline, which blends towards red instead of amber;
// the body colours are shared.
SlabPalette slabPalette(bool enabled, ButtonStyle style, float t) {
    if (!enabled) return {0x191B20FF, 0x3D414AFF, 0x363A42FF, 0x2C2F36FF};
    if (style == ButtonStyle::primary) {
        return {mixColour(0x2A1A04FF, 0xFFF0C8FF, t), mixColour(0xF5CB73FF, 0xFFE3A3FF, t),
                mixColour(0xD69A33FF, 0xE8AE45FF, t), 0x9A6A1CFF};
    }
    const std::uint32_t outline = style == ButtonStyle::danger
                                      ? mixColour(0x0C0D10FF, 0xE8574CFF, t)
                                      : mixColour(0x0C0D10FF, 0xF0B74AFF, t);
    return {outline, mixColour(0x7A8190FF, 0x8D95A5FF, t), mixColour(0x535966FF, 0x626979FF, t),
            mixColour(0x3A3E48FF, 0x424753FF, t)};
}

SlabPalette selectedNavPalette() {
    return {0xF0B74AFF, 0x8D95A5FF, 0x474C58FF, 0x424753FF};
}

void slab(Ui& ui, const Rect& r, const SlabPalette& palette, float f, bool pressed) {
    const std::uint32_t outline = fadeShape(palette.outline, f);
    const std::uint32_t face = fadeShape(palette.face, f);
    std::uint32_t top = fadeShape(palette.light, f);
    std::uint32_t bottom = fadeShape(palette.dark, f);
    // Swapping the light and dark edges is what makes the slab look pushed in.
    if (pressed) std::swap(top, bottom);
    const int rows = roundUnits(r.h);
    const float middle = (rows - 1) / 2.0f;
    const int press = pressed ? 1 : 0;
    for (int i = 0; i < rows; ++i) {
        // The inset grows by one unit for every two rows away from the middle, which gives the
        // slab its pointed ends. With 14 rows the middle is 6.5 and the insets from the top are 3,
        // 3, 2, 2, 1, 1, 0, then the same in reverse.
        const auto d = static_cast<float>(std::floor(std::fabs(i - middle) * 0.5f + 0.25f));
        ui.fillRect({r.x + d, r.y + i, r.w - 2 * d, 1}, outline);
        // The first and last rows stay plain outline and close the shape.
        if (i == 0 || i == rows - 1) continue;
        const float inner = d + 1;
        // On a narrow slab the slanted ends can meet and leave no inside to fill in this row.
        if (!(r.w - 2 * inner > 0)) continue;
        // Of 14 rows, 1 and 2 get the top shade and 11 and 12 the bottom one. When pressed, each
        // band shrinks to a single row, 1 and 12.
        const std::uint32_t fill = i <= 2 - press ? top : (i >= rows - 3 + press ? bottom : face);
        ui.fillRect({r.x + inner, r.y + i, r.w - 2 * inner, 1}, fill);
        // The end units are painted over the fill: the upper left takes the top shade, the upper
        // right the plain face, and both lower ends the bottom shade, as if lit from the upper
        // left.
        const bool upper = i < middle;
        ui.fillRect({r.x + inner, r.y + i, 1, 1}, upper ? top : bottom);
        ui.fillRect({r.x + r.w - inner - 1, r.y + i, 1, 1}, upper ? face : bottom);
    }
    // Two rows of small flecks give the surface some grain. Their different starts and steps put
    // them out of step with each other, and they keep 7 units from the right end; a slab 24 wide
    // gets one fleck in each row.
    if (r.w >= 24) {
        const std::uint32_t speckle = fadeShape(withAlpha(palette.dark, 140), f);
        const auto row1 = static_cast<float>(roundUnits(r.y + 0.35 * r.h));
        const auto row2 = static_cast<float>(roundUnits(r.y + 0.7 * r.h));
        for (float dx = r.x + 7; dx + 2 < r.x + r.w - 7; dx += 11)
            ui.fillRect({dx, row1, 2, 1}, speckle);
        for (float dx = r.x + 12; dx + 2 < r.x + r.w - 7; dx += 14)
            ui.fillRect({dx, row2, 2, 1}, speckle);
    }
}

// Built from columns 5, 3 and 1 units tall, each starting one unit lower, so the tip sits at half
// height. Pointing left only reverses the order of the columns.
void chevron(Ui& ui, float x, float y, bool pointsRight, std::uint32_t colour) {
    for (int i = 0; i < 3; ++i) {
        const float column = pointsRight ? x + i : x + 2 - i;
        ui.fillRect({column, y + i, 1, static_cast<float>(5 - 2 * i)}, colour);
    }
}

void dropArrow(Ui& ui, float x, float y, bool pointsUp) {
    for (int i = 0; i < 3; ++i) {
        // The widths run 1, 3, 5 or 5, 3, 1, and each row is centred on x + 2.5: a row 3 wide
        // starts at x + 1.
        const int width = pointsUp ? 1 + 2 * i : 5 - 2 * i;
        ui.fillRect({x + 2.5f - width / 2.0f, y + i, static_cast<float>(width), 1}, colourText);
    }
}

// Returns the full width, the text plus 3 units on each side, so that a caller can place something
// next to it.
float badge(Ui& ui, float x, float y, std::string_view text, float f, std::uint32_t colour,
            std::uint32_t textColour) {
    const TextStyle style{1, true, false, TextAlign::left};
    const float w = ui.measureText(text, style);
    ui.fillRect({x, y, w + 6, 11}, withAlpha(0x0C0D1000, alphaOf(1, f)));
    ui.fillRect({x + 1, y + 1, w + 4, 9}, fadeText(colour, f));
    ui.fillRect({x + 1, y + 1, w + 4, 1},
                withAlpha(0xFFFFFF00, alphaOf(std::clamp(f / 4, 0.0f, 1.0f), 1)));
    ui.drawText(x + 3, y + 2, text, fadeText(textColour, f), style);
    return w + 6;
}

void logoSize(const Ui& ui, float& w, float& h) {
    // This size holds when the logo has no valid place in the atlas; otherwise the placement's own
    // size is taken as units.
    w = 195;
    h = 25;
    const Sprite& sprite = ui.sprites[spriteLogo];
    if (sprite.atlasIndex >= 0 &&
        sprite.atlasIndex < static_cast<int>(ui.atlas.placements.size())) {
        w = static_cast<float>(ui.atlas.placements[sprite.atlasIndex].w);
        h = static_cast<float>(ui.atlas.placements[sprite.atlasIndex].h);
    }
}

namespace {
// The sweep's frame interval when nothing else moves: it crosses the logo in 0.9 s.
constexpr double kSweepStepSeconds = 1.0 / 30;
}  // namespace

void logo(Ui& ui, float x, float y, float f) {
    float w = 0;
    float h = 0;
    logoSize(ui, w, h);
    const Rect rect{x, y, w, h};
    ui.drawSprite(spriteLogo, rect, withAlpha(0xFFFFFF00, alphaOf(1, f)));
    // A slanted band sweeps across the logo in 0.9 s, once every 7 s, drawn in steps of
    // kSweepStepSeconds: a frame drawn at any time shows the band where it is at that time.
    const double p = std::fmod(ui.time + 5.5, 7.0);
    // At rest the next change is the start of the next sweep. It has to be requested before the
    // return below, or the band could miss its start while nothing else causes a frame.
    if (p > 0.9) ui.changesAt(ui.time + 7.0 - p);
    if (p > 0.9 || f < 0.99f) return;
    // Near the end the step is cut short to land just past 0.9: at p = 0.89 it asks for 0.011 s,
    // and that frame shows the logo without the band.
    ui.changesAt(ui.time + std::min(kSweepStepSeconds, 0.9 - p + 1e-3));
    const float e = easeInOutCubic(static_cast<float>(p / 0.9));
    const float strip = std::ceil(h / 5);
    for (int i = 0; i < 5; ++i) {
        // Each strip sits 3 units left of the one above, which makes the slant. For a logo 195
        // wide the top strip travels from x - 15 to x + 240, so the band starts and ends outside
        // it.
        const auto left = static_cast<float>(roundUnits((5 - i) * 3 + x - 30 + e * (w + 60)));
        ui.pushClip({left, y + i * strip, 10, strip});
        // The whole shine sprite is drawn over the logo each time; the clip lets only this strip
        // of it through.
        ui.drawSprite(spriteLogoShine, rect, withAlpha(0xFFFFFF00, alphaOf(0.4f, f)));
        ui.popClip();
    }
}

}  // namespace launcher
