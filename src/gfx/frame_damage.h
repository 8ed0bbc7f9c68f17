// What a frame changes against the frame before it, from their batches alone: whether the
// backdrop (the commands before UiRenderer::backdropEnd) is the same, and the pixel rectangle
// that holds every quad that differs together with every quad that reaches into it. Redrawing
// that rectangle from the backdrop up, with each of its quads drawn whole (never clipped: SDL's
// software back end stretches a clipped copy slightly differently), gives the same pixels as
// drawing the whole frame, and only that rectangle needs to reach the display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/ui_renderer.h"

namespace launcher {

// A copy of a drawn frame's batch, to compare the next frame with.
struct DrawnBatch {
    std::vector<UiVertex> vertices;
    std::vector<DrawCommand> commands;
    std::size_t backdropEnd = 0;
    int frameWidth = 0;  // 0: nothing drawn yet
    int frameHeight = 0;

    void keep(const UiRenderer& batch);
    void clear() { *this = DrawnBatch{}; }
};

// The pixels a quad (its six vertices) can reach: its bounding box widened by a pixel for SDL's
// rounding, within its scissor (w > 0) and the frame. w = 0 when it reaches none.
PixelRect quadArea(const UiVertex* quad, const PixelRect& scissor, int frameW, int frameH);
bool overlaps(const PixelRect& a, const PixelRect& b);

// Same commands (texture, scissor, blending, overlay) and same vertices before backdropEnd.
bool sameBackdrop(const UiRenderer& now, const DrawnBatch& before);

struct FrameDamage {
    bool whole = false;  // draw the whole frame (an overlay after the backdrop)
    PixelRect area;      // w = 0: nothing after the backdrop changed
};

// Compares the commands after the backdrop. Their common start and common end are left as they
// were; what lies between, in either frame, marks the damage, which then grows until no quad of
// `now` reaches partly out of it.
FrameDamage frameDamage(const UiRenderer& now, const DrawnBatch& before);

}  // namespace launcher
