// The UI context's frame, drawing primitives, clip stack and interaction helpers.
#include "ui/ui.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/ui_art.h"

namespace launcher {

// Turns input and a window size in pixels into quads for a renderer, with layout in GUI units that
// an integer scale maps to pixels. beginFrame must come first: it fixes the renderer and scale,
// copies the input and empties what the last frame gathered. Widgets then draw and hit-test
// through the same clip stack, so what is clipped away does not react to the pointer. endFrame
// comes last, settling the focus and laying the tooltip over the rest. Animation values outlive
// the frame in a map keyed by widget kind and rectangle.
int chooseGuiScale(int requested, int widthPx, int heightPx) {
    const int wanted =
        requested > 0 ? requested : std::max(1, std::min(heightPx / 300, widthPx / 480));
    // Keeps at least 320 x 240 units in the window, except that the scale stays at 1 in smaller
    // ones. At 1280 x 720 the limit is min(3, 4) = 3, so a request of 5 gives 3, while the
    // automatic choice is min(2, 2) = 2.
    const int largest = std::max(1, std::min(heightPx / 240, widthPx / 320));
    return (wanted < 1 || wanted > largest) ? largest : wanted;
}

int roundUnits(double value) {
    return static_cast<int>(std::lround(value));
}

// The rectangle is part of the identity: a widget that moves or is resized normally gets a new id
// and so loses its stored value. Rounding to quarter units absorbs float noise: 10.0 and 10.1 both
// hash as 40.
std::uint32_t widgetId(std::string_view kind, const Rect& rect) {
    std::uint32_t h = 0x811C9DC5u;
    for (char c : kind) {
        h ^= static_cast<std::uint8_t>(c);
        h *= 16777619u;
    }
    for (float v : {rect.x, rect.y, rect.w, rect.h}) {
        h = (h ^ static_cast<std::uint32_t>(roundUnits(4.0 * v))) * 16777619u;
    }
    return h;
}

std::uint32_t mixColour(std::uint32_t a, std::uint32_t b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    std::uint32_t out = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const float ca = static_cast<float>((a >> shift) & 0xFF);
        const float cb = static_cast<float>((b >> shift) & 0xFF);
        // Adding 0.5 before the floor rounds halves up: 0 and 255 at t = 0.5 give 127.5, then 128.
        // Alpha is the last byte and is mixed like the others.
        const auto c = static_cast<std::uint32_t>(std::floor(ca + (cb - ca) * t + 0.5f));
        out |= std::min(c, 255u) << shift;
    }
    return out;
}

float easeInOutCubic(float x) {
    x = std::clamp(x, 0.0f, 1.0f);
    // Both halves meet at 0.5: there k is 1 and the second formula gives 1 - 1/2. At 0.25 this one
    // gives 0.0625.
    if (x < 0.5f) return 4 * x * x * x;
    const float k = 2 - 2 * x;
    return 1 - k * k * k / 2;
}

std::uint32_t fadeText(std::uint32_t colour, float f) {
    const float a = static_cast<float>(colour & 0xFF);
    return withAlpha(colour, static_cast<std::uint32_t>(a * std::clamp(f, 0.0f, 1.0f) + 0.5f));
}

// The alpha counts twice, so a translucent shape grows fainter even at f = 1: 128 becomes 128 /
// 255 * 128, about 64, while 255 stays 255. Use fadeText where f = 1 must leave the colour as it
// is.
std::uint32_t fadeShape(std::uint32_t colour, float f) {
    const float a = static_cast<float>(colour & 0xFF);
    const float k = std::clamp(a / 255.0f * f, 0.0f, 1.0f);
    return withAlpha(colour, static_cast<std::uint32_t>(k * a + 0.5f));
}

std::uint32_t alphaOf(float k, float f) {
    return static_cast<std::uint32_t>(255.0f * k * std::clamp(f, 0.0f, 1.0f) + 0.5f);
}

void Ui::beginFrame(UiRenderer& target, int widthPx, int heightPx, float frameDt,
                    const InputState& frameInput) {
    renderer = &target;
    // At least one pixel each way, so the unit sizes below stay above zero.
    widthPx = std::max(1, widthPx);
    heightPx = std::max(1, heightPx);
    target.beginFrame(widthPx, heightPx);
    guiScale = chooseGuiScale(requestedScale, widthPx, heightPx);
    width = static_cast<float>(widthPx) / guiScale;
    height = static_cast<float>(heightPx) / guiScale;
    dt = frameDt;
    time += frameDt;
    input = frameInput;
    clipStack.clear();
    tooltip.clear();
    focusTakenThisFrame = false;
    focusRing.clear();
    // Needs the new input in place, since it interprets this frame's keys and pad presses for the
    // focus.
    takeFocusKeys();
    if (textRecord != nullptr) textRecord->clear();
    // Both redraw hints start from "nothing changes by itself"; widgets raise them while drawing,
    // so this has to run before any of them.
    animating = false;
    nextChangeAt = std::numeric_limits<double>::infinity();
    capHeight = static_cast<float>(font.capHeight);
    lineHeight = static_cast<float>(font.lineHeight);
}

void Ui::endFrame() {
    // Comes before the early return because the focus must settle in frames without a tooltip too,
    // and before the drawing so that the tooltip covers the focus ring.
    settleFocus();
    if (tooltip.empty()) return;
    const TextStyle style{1, true, false, TextAlign::left};
    const std::string wrapped = wrapText(tooltip, 200, style);
    const float w = measureText(wrapped, style);
    const auto lines = static_cast<float>(std::count(wrapped.begin(), wrapped.end(), '\n') + 1);
    const float bw = w + 8;
    const float bh = lines * lineHeight + 6;
    const float mx = static_cast<float>(roundUnits(input.mouseX / guiScale));
    const float my = static_cast<float>(roundUnits(input.mouseY / guiScale));
    float bx = mx + 10;
    // Flips to the left of the pointer when the right side lacks room, but stops 2 units from the
    // left edge.
    if (bx + bw > width - 2) bx = std::max(mx - 10 - bw, 2.0f);
    // The inner max keeps the upper bound from falling below 2 when the tooltip is taller than the
    // window; std::clamp requires ordered bounds.
    const float by = std::clamp(my - 14, 2.0f, std::max(height - bh - 2, 2.0f));
    drawSprite(spriteTooltip, {bx, by, bw, bh}, 0xFFFFFFFF);
    drawText(bx + 4, by + 4, wrapped, 0xFFFFFFFF, style);
}

PixelRect pixelsAtScale(const Rect& r, int guiScale) {
    const double s = guiScale;
    const int x0 = roundUnits(r.x * s);
    const int y0 = roundUnits(r.y * s);
    // The size comes from the rounded far edge, not from a rounded width. At scale 2, x = 1.25 and
    // w = 1.25 give edges 3 and 5, so a width of 2; rounding the width alone would give 3 and
    // overlap a neighbour starting at 2.5.
    const int x1 = roundUnits((static_cast<double>(r.x) + r.w) * s);
    const int y1 = roundUnits((static_cast<double>(r.y) + r.h) * s);
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect Ui::toPixels(const Rect& r) const {
    return pixelsAtScale(r, guiScale);
}

void Ui::fillRect(const Rect& rect, std::uint32_t colour) {
    if (renderer == nullptr) return;
    const PixelRect p = toPixels(rect);
    // All four corners sample the same atlas point, so the quad has one even colour.
    renderer->addQuad(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.w),
                      static_cast<float>(p.h), atlas.whiteU, atlas.whiteV, atlas.whiteU,
                      atlas.whiteV, colour);
}

void Ui::drawSprite(int spriteId, const Rect& rect, std::uint32_t colour) {
    if (renderer == nullptr || spriteId < 0 || spriteId >= spriteCount) return;
    const Sprite& sprite = sprites[spriteId];
    // A sprite's atlasIndex is -1 until art is adopted, so drawing before then does nothing.
    if (sprite.atlasIndex < 0 || sprite.atlasIndex >= static_cast<int>(atlas.placements.size())) {
        return;
    }
    const AtlasPlacement& a = atlas.placements[sprite.atlasIndex];
    const PixelRect p = toPixels(rect);
    const int t = sprite.border;
    // Also keeps a zero picture size out of the divisions below.
    if (t <= 0 || a.w <= 0 || a.h <= 0) {
        renderer->addQuad(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.w),
                          static_cast<float>(p.h), a.uMin, a.vMin, a.uMax, a.vMax, colour);
        return;
    }
    // Nine-slice: the corners keep their pixel size (t source pixels at guiScale), the edges and
    // the centre stretch.
    const float c = std::min({static_cast<float>(t * guiScale), p.w / 2.0f, p.h / 2.0f});
    // The border's share of the texture range: 4 of 16 source pixels is a quarter of uMax - uMin.
    const float bu = (a.uMax - a.uMin) * t / a.w;
    const float bv = (a.vMax - a.vMin) * t / a.h;
    // c is at most half the rectangle, so opposite corners meet rather than cross. With a border
    // of 4 at scale 2, a 10-pixel width cuts c from 8 to 5 and leaves the middle column empty.
    const float xs[4] = {static_cast<float>(p.x), p.x + c, p.x + p.w - c,
                         static_cast<float>(p.x + p.w)};
    const float ys[4] = {static_cast<float>(p.y), p.y + c, p.y + p.h - c,
                         static_cast<float>(p.y + p.h)};
    const float us[4] = {a.uMin, a.uMin + bu, a.uMax - bu, a.uMax};
    const float vs[4] = {a.vMin, a.vMin + bv, a.vMax - bv, a.vMax};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            renderer->addQuad(xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row],
                              us[col], vs[row], us[col + 1], vs[row + 1], colour);
        }
    }
}

void Ui::drawImage(const Texture& texture, const Rect& rect, std::uint32_t colour) {
    drawImageRegion(texture, rect, colour, 0, 0, 1, 1);
}

void Ui::drawImageRegion(const Texture& texture, const Rect& rect, std::uint32_t colour, float uMin,
                         float vMin, float uMax, float vMax) {
    if (renderer == nullptr || !texture.valid()) return;
    const PixelRect p = toPixels(rect);
    // Unclipped: SDL's software back end stretches a clipped copy slightly differently.
    const bool replace = texture.opaque && colour == 0xFFFFFFFF && renderer->scissor.w == 0;
    renderer->addQuad(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.w),
                      static_cast<float>(p.h), uMin, vMin, uMax, vMax, colour, texture.handle,
                      replace);
}

void Ui::drawOverlay(const Overlay& overlay, const Rect& rect) {
    if (renderer == nullptr) return;
    const PixelRect p = toPixels(rect);
    // Only the position is taken from rect; the overlay brings its own size.
    renderer->addOverlay(overlay, p.x, p.y);
}

void Ui::pushClip(const Rect& rect) {
    const double s = guiScale;
    PixelRect clip{roundUnits(rect.x * s), roundUnits(rect.y * s), roundUnits(rect.w * s),
                   roundUnits(rect.h * s)};
    // The top entry already includes the clips beneath it, so intersecting with it alone is
    // enough.
    if (!clipStack.empty()) {
        const PixelRect& top = clipStack.back();
        const int left = std::max(clip.x, top.x);
        const int upper = std::max(clip.y, top.y);
        const int right = std::min(clip.x + clip.w, top.x + top.w);
        const int lower = std::min(clip.y + clip.h, top.y + top.h);
        // A scissor width of 0 stands for no clip, so clips that do not meet must keep a pixel.
        // Spans 0..10 and 20..30 give 10 - 20 = -10, raised to 1.
        clip = {left, upper, std::max(1, right - left), std::max(1, lower - upper)};
    }
    clipStack.push_back(clip);
    if (renderer != nullptr) renderer->scissor = clip;
}

// Restores the enclosing clip, or the zero rectangle once the stack is empty. An extra pop leaves
// the stack empty.
void Ui::popClip() {
    if (!clipStack.empty()) clipStack.pop_back();
    if (renderer != nullptr) renderer->scissor = clipStack.empty() ? PixelRect{} : clipStack.back();
}

// Call it under the same clip the widget is drawn with, since only the current top of the stack is
// tested. The rectangle is compared in units and the clip in pixels. Right and lower edges are
// excluded, so widgets that share an edge are not both hovered there.
bool Ui::isHovered(const Rect& rect) const {
    if (input.mouseX == -1 && input.mouseY == -1) return false;
    const float mx = input.mouseX / guiScale;
    const float my = input.mouseY / guiScale;
    if (!(mx >= rect.x && mx < rect.x + rect.w && my >= rect.y && my < rect.y + rect.h)) {
        return false;
    }
    if (!clipStack.empty()) {
        const PixelRect& c = clipStack.back();
        if (!(input.mouseX >= c.x && input.mouseX < c.x + c.w && input.mouseY >= c.y &&
              input.mouseY < c.y + c.h)) {
            return false;
        }
    }
    return true;
}

void Ui::changesAt(double when) {
    nextChangeAt = std::min(nextChangeAt, when);
}

float Ui::hoverAnim(const Rect& rect, std::string_view kind, float target, float rate) {
    float& v = widgetValues[widgetId(kind, rect)];
    v = target + (v - target) * std::exp(-rate * dt);
    // Drawn colours mix in 1/255 steps; a millionth from the target draws as the target does.
    if (std::fabs(v - target) > 1e-6f) animating = true;
    return v;
}

// Looks up without inserting; an unknown id reads as 0, the value hoverAnim starts from.
float Ui::value(std::uint32_t id) const {
    auto it = widgetValues.find(id);
    return it == widgetValues.end() ? 0.0f : it->second;
}

}  // namespace launcher
