// The frame's 2D batch: textured quads as triangles, grouped into draw commands that share a
// texture and a scissor rectangle, and their submission through SDL_RenderGeometryRaw.
//
// Implemented: one draw per run of quads with the same texture and scissor; the atlas stands in
// for commands without a texture of their own; scissors clipped to the frame; straight-alpha
// blending (SDL's blend mode) on every back end.
// Left out: index buffers (six vertices per quad), depth.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/overlay.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace launcher {

struct Overlay;

// 24 bytes: position in pixels (z always 0), texture coordinate, colour bytes R, G, B, A.
struct UiVertex {
    float x = 0;
    float y = 0;
    float z = 0;
    float u = 0;
    float v = 0;
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;
};
static_assert(sizeof(UiVertex) == 24);

// A pixel rectangle; w = 0 means no scissor.
struct PixelRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    bool operator==(const PixelRect&) const = default;
};

struct DrawCommand {
    SDL_Texture* texture = nullptr;  // null: the atlas
    PixelRect scissor;
    bool replace = false;  // drawn without blending (an opaque texture at full alpha)
    // Not null: no vertices; this overlay is blended by the CPU onto the software back end's
    // window pixels at (overlayX, overlayY), without a scissor. Owned by the caller, alive until
    // the flush.
    const Overlay* overlay = nullptr;
    int overlayX = 0;
    int overlayY = 0;
    std::uint32_t firstVertex = 0;
    std::uint32_t vertexCount = 0;
};

struct UiRenderer {
    std::vector<UiVertex> vertices;
    std::vector<DrawCommand> commands;
    PixelRect scissor;  // applies to the quads added from now on
    int frameWidth = 1;
    int frameHeight = 1;
    // The commands before this one drew the backdrop, which frames often share (see
    // frame_damage.h); 0 when no backdrop was marked.
    std::size_t backdropEnd = 0;
    // Where overlays can be blended onto the window's pixels, the atlas's solid-colour quads are
    // filled there by the CPU too, and stretched pictures drawn there (opaque ones in place, those
    // at part alpha blended), with the arithmetic of SDL's own fill, stretch and blit (the same
    // pixels, at a fraction of its time). Off: SDL draws them (tests compare the two).
    bool blendsOnCpu = true;

    // Lets go of the batch's memory and the stretch's row (while the window is hidden).
    void releaseMemory();

    // Empties the batch, drops the scissor and the backdrop mark and records the frame's pixel
    // size.
    void beginFrame(int widthPx, int heightPx);

    // What was added so far is the backdrop; quads added later start a command of their own.
    void markBackdropEnd() { backdropEnd = commands.size(); }

    // Adds a quad over pixels (x, y, w, h) with colour 0xRRGGBBAA (straight alpha). Nothing is
    // added when the alpha is 0 or the size is not positive. replace: the texture is opaque and
    // the colour opaque white, so the quad's pixels replace what is below without blending.
    void addQuad(float x, float y, float w, float h, float uMin, float vMin, float uMax, float vMax,
                 std::uint32_t colour, SDL_Texture* texture = nullptr, bool replace = false);

    // Adds an overlay with its top left corner at pixel (x, y); the scissor does not apply. Only
    // for the software back end drawing onto a window whose pixels are 32-bit XRGB (see
    // overlayTargetFits); elsewhere the flush leaves it out.
    void addOverlay(const Overlay& overlay, int x, int y);

    // The first command whose pixels can show: a quad that replaces the whole frame without a
    // scissor (an opaque picture under everything else) hides every command before it.
    std::size_t firstShownCommand() const;

    // Clears the target to opaque black, unless a quad replaces the whole frame, and submits the
    // commands from firstShownCommand() on. Without an atlas texture or without vertices only the
    // clear happens.
    void flush(SDL_Renderer* renderer, SDL_Texture* atlas) const;
    // As flush, for the commands before `end` only.
    void flushUpTo(SDL_Renderer* renderer, SDL_Texture* atlas, std::size_t end) const;
    // Submits commands [from, to) without clearing; with `within` (w > 0) only the quads whose
    // pixels reach into it (see quadArea), each drawn whole.
    void submit(SDL_Renderer* renderer, SDL_Texture* atlas, std::size_t from, std::size_t to,
                const PixelRect& within = {}) const;

private:
    // The last command holding a quad that replaces the whole frame without a scissor.
    bool coveringCommand(std::size_t& index) const;
    // What the stretch of a picture drawn by the CPU works in, kept from frame to frame.
    mutable StretchScratch stretchScratch_;
};

// Whether a software renderer draws onto a window surface that overlays can be blended onto
// (32-bit XRGB pixels); pixelFormat is its format, an SDL_PIXELFORMAT_*.
bool overlayTargetFits(std::uint32_t pixelFormat);

}  // namespace launcher
