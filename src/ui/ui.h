// The UI context: GUI scale, clip stack, font, atlas and sprites, and the drawing operations the
// widgets and screens use. Coordinates are GUI units (floats); one unit is guiScale pixels.
// Colours are 0xRRGGBBAA with straight alpha; an alpha of 0 draws nothing. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gfx/atlas.h"
#include "gfx/font.h"
#include "gfx/gfx.h"
#include "gfx/ui_renderer.h"
#include "ui/input.h"

namespace launcher {

struct Rect {
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;
};

// Where a text's x lies: its left edge, its centre or its right edge.
enum class TextAlign : std::uint8_t { left = 0, centre = 1, right = 2 };

struct TextStyle {
    int scale = 1;  // font pixels per GUI unit
    bool shadow = true;
    bool bold = false;
    TextAlign align = TextAlign::left;
};

// Sprite ids: indices into Ui::sprites, in atlas loading order.
enum SpriteId : int {
    spritePanel = 0,
    spriteSlot = 1,
    spriteSelector = 2,
    spriteTooltip = 3,
    spriteButton = 4,
    spriteCrosshair = 5,
    spriteIconShadow = 6,
    spriteLogo = 7,
    spriteLogoShine = 8,
    spriteUnknownServer = 9,
    spritePing1 = 10,  // to spritePing1 + 4
    spriteToastNowPlaying = 15,
    spriteMusicNotes = 16,
    spriteHeartContainer = 17,
    spriteHeartBlink = 18,
    spriteHeartFull = 19,
    spriteHeartHalf = 20,
    spriteHeartCrack = 21,
    spriteBubble = 22,
    spriteBubblePop = 23,
    spriteBubbleEmpty = 24,
    spriteBubbleSmall = 25,
    spriteFoodContainer = 26,
    spriteFoodFull = 27,
    spriteFoodHalf = 28,
    spriteFoodBite = 29,
    spriteCount = 30,
};

// One text drawn in a frame, as kept by Ui::textRecord: position and size in units (the left
// edge after alignment, the top of the first line), colour as drawn, and the clip it was drawn
// under (pixels; a width of 0 for none).
struct DrawnText {
    std::string text;
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;
    std::uint32_t colour = 0;
    PixelRect clip{};
};

// Where a focusable widget belongs. Tab goes through the sections in this order (the sidebar's
// navigation, the page, the play bar), and through a section's widgets in the order they were
// drawn, which the screens keep to reading order.
enum class FocusSection : std::uint8_t { navigation = 0, page = 1, playBar = 2 };

// How a focusable widget takes the keyboard.
struct FocusTraits {
    bool takesText = false;  // a text field: Enter, Space and the arrows stay its own
    bool inList = false;     // the arrow keys move through its section (the navigation, a list)
    bool preferred = false;  // what an opened dialog or list, or a pad's first move, focuses
};

// One focusable widget drawn in this frame, in units.
struct FocusEntry {
    std::uint32_t id = 0;
    Rect rect;
    FocusSection section = FocusSection::page;
    FocusTraits traits;
};

// A move of the focus asked for by the arrow keys or a pad's D-pad or stick.
enum class FocusMove : std::uint8_t { none = 0, up = 1, down = 2, left = 3, right = 4 };

struct Sprite {
    int atlasIndex = -1;
    int border = 0;  // nine-slice border in source pixels, 0 for a plain picture
};

// The GUI scale for a window of widthPx x heightPx: the requested scale (the --gui option, 0 for
// automatic) when it fits, else the largest that does.
int chooseGuiScale(int requested, int widthPx, int heightPx);

// Rounds halves away from zero, as every unit-to-pixel conversion does.
int roundUnits(double value);
// A rectangle in units as the pixels it covers at an integer GUI scale (what Ui::toPixels gives
// in a frame of that scale).
PixelRect pixelsAtScale(const Rect& rect, int guiScale);

// The identity of a widget: FNV-1a of its kind, then each of x, y, w, h in quarter units.
std::uint32_t widgetId(std::string_view kind, const Rect& rect);

// Mixes each byte of a and b: round-half-up(a + (b - a) * t), t clamped to 0..1.
std::uint32_t mixColour(std::uint32_t a, std::uint32_t b, float t);
float easeInOutCubic(float x);
// The colour with its alpha replaced.
constexpr std::uint32_t withAlpha(std::uint32_t colour, std::uint32_t alpha) {
    return (colour & 0xFFFFFF00u) | (alpha & 0xFFu);
}
// Fades a text colour: alpha a becomes trunc(a * clamp(f) + 0.5).
std::uint32_t fadeText(std::uint32_t colour, float f);
// Fades a shape colour: alpha a becomes trunc(clamp(a / 255 * f) * a + 0.5).
std::uint32_t fadeShape(std::uint32_t colour, float f);
// An alpha of 255 * k * clamp(f), rounded: for constant colours given "at alpha 255 k f".
std::uint32_t alphaOf(float k, float f);

struct Ui {
    // Art, built once by buildUiArt.
    Font font;
    Atlas atlas;
    std::array<Sprite, spriteCount> sprites{};

    // Frame.
    UiRenderer* renderer = nullptr;  // the batch this frame draws into
    int requestedScale = 0;          // the --gui option, 0 for automatic
    int guiScale = 1;
    float width = 1;  // window size in units (pixels / guiScale, not rounded)
    float height = 1;
    float dt = 0;
    double time = 0;
    InputState input;
    std::vector<PixelRect> clipStack;
    std::string tooltip;
    // Keyboard focus. A click focuses text fields only and a click elsewhere drops the focus;
    // Tab, the arrows in lists and a pad move it through every focusable widget, and only then
    // is its ring drawn (focusVisible), so that a mouse player sees nothing of it.
    std::uint32_t focusId = 0;
    bool focusTakenThisFrame = false;
    std::vector<FocusEntry> focusRing;               // the frame's focusable widgets, as drawn
    FocusSection focusSection = FocusSection::page;  // the section widgets drawn now join
    bool focusVisible = false;
    std::uint32_t focusAnchor = 0;  // where Tab goes on from after a click dropped the focus
    FocusTraits focusedTraits;      // of the focused widget as last drawn
    FocusMove focusMove = FocusMove::none;  // this frame's arrow or pad move
    bool focusMoveInSection = false;        // the arrow keys of a list: within its section
    bool modalFocus = false;             // a dialog or list began: the order holds only its widgets
    bool modalLastFrame = false;         // and did in the last drawn frame
    std::uint32_t focusBeforeModal = 0;  // given back when the dialog or list closes
    bool focusShown = false;             // the focused widget was drawn in the last frame
    std::unordered_map<std::uint32_t, float> widgetValues;
    bool overlayOpen = false;  // a modal overlay is open: page scrolling stops
    float capHeight = 7;
    float lineHeight = 9;
    // Whether the picture changes by itself: set while drawing, emptied by beginFrame. `animating`:
    // something drawn is still moving, so the next frame differs; `nextChangeAt`: the `time` at
    // which something drawn starts changing by itself (a blink, a sweep). The frame loop draws
    // again only when one of these, an event or the application's state asks for it.
    bool animating = false;
    double nextChangeAt = 0;
    void keepAnimating() { animating = true; }
    void changesAt(double when);
    // When set (tests, tools), every drawText of a frame is added here; beginFrame empties it.
    std::vector<DrawnText>* textRecord = nullptr;

    // Starts a frame on renderer for a window of widthPx x heightPx pixels.
    void beginFrame(UiRenderer& target, int widthPx, int heightPx, float frameDt,
                    const InputState& frameInput);
    // Drops focus after a click elsewhere, applies this frame's arrow and pad moves of the focus,
    // draws the focus ring and the tooltip.
    void endFrame();

    // Drawing.
    void fillRect(const Rect& rect, std::uint32_t colour);
    void drawSprite(int spriteId, const Rect& rect, std::uint32_t colour);
    void drawImage(const Texture& texture, const Rect& rect, std::uint32_t colour);
    void drawImageRegion(const Texture& texture, const Rect& rect, std::uint32_t colour, float uMin,
                         float vMin, float uMax, float vMax);
    // An overlay (already of rect's pixel size) over rect, unclipped; see UiRenderer::addOverlay.
    void drawOverlay(const Overlay& overlay, const Rect& rect);
    // Clips everything drawn until the matching popClip to rect (intersected with the current
    // clip; never smaller than 1 x 1 pixel).
    void pushClip(const Rect& rect);
    void popClip();

    // Text (UTF-8 with formatting codes, lines split at "\n"). Widths are in units.
    float measureText(std::string_view text, const TextStyle& style = {}) const;
    // Draws with y the top of the first line; returns the widest line's width. Alpha 0 only
    // measures.
    float drawText(float x, float y, std::string_view text, std::uint32_t colour,
                   const TextStyle& style = {});
    // Breaks text at spaces so that no line is wider than maxWidth (a longer word keeps its own
    // line); colour and bold codes carry over to the new line.
    std::string wrapText(std::string_view text, float maxWidth, const TextStyle& style = {}) const;

    // Interaction.
    bool isHovered(const Rect& rect) const;
    void setTooltip(std::string_view text) { tooltip.assign(text); }
    float hoverAnim(const Rect& rect, std::string_view kind, float target, float rate);
    float value(std::uint32_t id) const;
    // Moves keyboard focus along the frame's focus order when tabPressed is set (backwards while
    // Shift is held) and clears the flag; left set when nothing is focusable. Call after the
    // frame's widgets are drawn.
    void cycleFocus(bool& tabPressed);
    // Adds a widget to the frame's focus order and returns whether the keyboard or a pad
    // activated it in this frame (it has the focus, and Enter, Space or the pad's A was pressed).
    bool focusable(std::uint32_t id, const Rect& rect, FocusTraits traits = {});
    // A dialog or drop-down list is drawn from here on: the widgets under it leave the focus
    // order, and the focus goes into it while the keyboard or a pad is in use.
    void beginModalFocus();
    // The frame's focus order: sections in order, each in drawing order.
    std::vector<FocusEntry> focusOrder() const;
    // beginFrame's part: what Enter, Space, the arrows and the pad mean for the focus this frame.
    void takeFocusKeys();
    // endFrame's part: a click's drop of the focus, dialogs opening and closing, the arrow and
    // pad moves, then the ring.
    void settleFocus();
    void setFocus(const FocusEntry& entry);

    // Pixel rectangle of a unit rectangle: each edge rounded, so neighbours share edges.
    PixelRect toPixels(const Rect& rect) const;
};

}  // namespace launcher
