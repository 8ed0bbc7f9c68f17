/*
 * Compares a new batch with the stored copy of an earlier one, looking at commands and vertices
 * and not at pixels. sameBackdrop covers the part before backdropEnd and frameDamage the part
 * after it, so a partial redraw needs both answers. frameDamage cuts the commands into single
 * quads, so one changed quad does not mark its whole command, drops the equal quads at both ends
 * and unites the areas of the rest. Items point into the vectors of the two batches, which
 * therefore must not change during a comparison.
 */
#include "gfx/frame_damage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace launcher {

namespace {

constexpr std::uint32_t kQuadVertices = 6;

// One quad of a command, or an overlay (quad null).
struct Item {
    const DrawCommand* command;
    const UiVertex* quad;
};

// The vertex range is left out on purpose: quads inserted earlier in the batch move firstVertex
// without changing what a later command draws.
bool sameDraw(const DrawCommand& a, const DrawCommand& b) {
    return a.texture == b.texture && a.scissor == b.scissor && a.replace == b.replace &&
           a.overlay == b.overlay && a.overlayX == b.overlayX && a.overlayY == b.overlayY;
}

bool sameItem(const Item& a, const Item& b) {
    if (!sameDraw(*a.command, *b.command)) return false;
    if (a.quad == nullptr || b.quad == nullptr) return a.quad == b.quad;
    // Comparing bytes is stricter than comparing numbers: 0.0 and -0.0 count as different, which
    // costs a redraw but cannot hide a change.
    return std::memcmp(a.quad, b.quad, kQuadVertices * sizeof(UiVertex)) == 0;
}

// The items of commands [from, end); false when one of them is an overlay.
bool itemsOf(const std::vector<DrawCommand>& commands, const std::vector<UiVertex>& vertices,
             std::size_t from, std::vector<Item>& items) {
    for (std::size_t i = from; i < commands.size(); ++i) {
        const DrawCommand& command = commands[i];
        // An overlay has no quads here whose area could be measured, so frameDamage answers with
        // the whole frame.
        if (command.overlay != nullptr) return false;
        for (std::uint32_t q = 0; q + kQuadVertices <= command.vertexCount; q += kQuadVertices) {
            items.push_back({&command, &vertices[command.firstVertex + q]});
        }
    }
    return true;
}

// Grows `into` to hold r as well; an empty rectangle (w = 0) adds nothing.
void unite(PixelRect& into, const PixelRect& r) {
    if (r.w <= 0 || r.h <= 0) return;
    if (into.w <= 0 || into.h <= 0) {
        into = r;
        return;
    }
    const int x0 = std::min(into.x, r.x);
    const int y0 = std::min(into.y, r.y);
    const int x1 = std::max(into.x + into.w, r.x + r.w);
    const int y1 = std::max(into.y + into.h, r.y + r.h);
    into = {x0, y0, x1 - x0, y1 - y0};
}

bool contains(const PixelRect& outer, const PixelRect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

PixelRect itemArea(const Item& item, int frameW, int frameH) {
    return quadArea(item.quad, item.command->scissor, frameW, frameH);
}

}  // namespace

void DrawnBatch::keep(const UiRenderer& batch) {
    // assign reuses the room these vectors already have, so copying batches of similar size seldom
    // allocates.
    vertices.assign(batch.vertices.begin(), batch.vertices.end());
    commands.assign(batch.commands.begin(), batch.commands.end());
    backdropEnd = batch.backdropEnd;
    frameWidth = batch.frameWidth;
    frameHeight = batch.frameHeight;
}

PixelRect quadArea(const UiVertex* quad, const PixelRect& scissor, int frameW, int frameH) {
    float minX = quad[0].x, maxX = quad[0].x, minY = quad[0].y, maxY = quad[0].y;
    for (std::uint32_t i = 1; i < kQuadVertices; ++i) {
        minX = std::min(minX, quad[i].x);
        maxX = std::max(maxX, quad[i].x);
        minY = std::min(minY, quad[i].y);
        maxY = std::max(maxY, quad[i].y);
    }
    // Far outside the frame is as good as its edge; this keeps the conversions in range.
    const auto edge = [](float v, int limit) {
        // In a frame 800 wide, a quad from -500 to -200 becomes -1 to -1, then 0 to 0 after
        // widening and cropping, and so counts as empty.
        return static_cast<int>(std::clamp(v, -1.0f, static_cast<float>(limit) + 1));
    };
    // Edges at 10.4 and 20.2 give 9 and 22: rounded outwards to 10 and 21, then one pixel more on
    // each side.
    int x0 = std::max(edge(std::floor(minX), frameW) - 1, 0);
    int y0 = std::max(edge(std::floor(minY), frameH) - 1, 0);
    int x1 = std::min(edge(std::ceil(maxX), frameW) + 1, frameW);
    int y1 = std::min(edge(std::ceil(maxY), frameH) + 1, frameH);
    if (scissor.w > 0) {
        x0 = std::max(x0, scissor.x);
        y0 = std::max(y0, scissor.y);
        x1 = std::min(x1, scissor.x + scissor.w);
        y1 = std::min(y1, scissor.y + scissor.h);
    }
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

bool overlaps(const PixelRect& a, const PixelRect& b) {
    // Rectangles that merely touch do not overlap: one that ends at x = 10 and one that starts
    // there share no pixel.
    return a.w > 0 && a.h > 0 && b.w > 0 && b.h > 0 && a.x < b.x + b.w && b.x < a.x + a.w &&
           a.y < b.y + b.h && b.y < a.y + a.h;
}

bool sameBackdrop(const UiRenderer& now, const DrawnBatch& before) {
    if (now.backdropEnd != before.backdropEnd || now.commands.size() < now.backdropEnd ||
        before.commands.size() < before.backdropEnd) {
        return false;
    }
    const auto vertexEnd = [](const std::vector<DrawCommand>& commands, std::size_t end,
                              std::size_t all) {
        // The backdrop's vertices end where the first later command begins; without a later
        // command, all vertices belong to it.
        return end < commands.size() ? commands[end].firstVertex : all;
    };
    const std::size_t nowVertices = vertexEnd(now.commands, now.backdropEnd, now.vertices.size());
    const std::size_t beforeVertices =
        vertexEnd(before.commands, before.backdropEnd, before.vertices.size());
    if (nowVertices != beforeVertices) return false;
    for (std::size_t i = 0; i < now.backdropEnd; ++i) {
        const DrawCommand& a = now.commands[i];
        const DrawCommand& b = before.commands[i];
        if (!sameDraw(a, b) || a.firstVertex != b.firstVertex || a.vertexCount != b.vertexCount) {
            return false;
        }
    }
    // With no vertices the data pointers may be null, so memcmp is not reached.
    return nowVertices == 0 || std::memcmp(now.vertices.data(), before.vertices.data(),
                                           nowVertices * sizeof(UiVertex)) == 0;
}

FrameDamage frameDamage(const UiRenderer& now, const DrawnBatch& before) {
    FrameDamage damage;
    std::vector<Item> nowItems;
    std::vector<Item> beforeItems;
    if (!itemsOf(now.commands, now.vertices, now.backdropEnd, nowItems) ||
        !itemsOf(before.commands, before.vertices, before.backdropEnd, beforeItems)) {
        damage.whole = true;
        return damage;
    }
    const std::size_t most = std::min(nowItems.size(), beforeItems.size());
    std::size_t head = 0;
    while (head < most && sameItem(nowItems[head], beforeItems[head]))
        ++head;
    std::size_t tail = 0;
    // The limit stops a quad from being counted at both ends. If two equal quads become three,
    // head is 2 and tail stays 0, which leaves the third as the change.
    while (tail < most - head && sameItem(nowItems[nowItems.size() - 1 - tail],
                                          beforeItems[beforeItems.size() - 1 - tail])) {
        ++tail;
    }
    const int w = now.frameWidth;
    const int h = now.frameHeight;
    PixelRect area;
    for (std::size_t i = head; i + tail < nowItems.size(); ++i)
        unite(area, itemArea(nowItems[i], w, h));
    // The old places count as well, since a quad that moved or vanished leaves pixels there that
    // must be covered by the backdrop again.
    for (std::size_t i = head; i + tail < beforeItems.size(); ++i)
        unite(area, itemArea(beforeItems[i], w, h));
    // Every quad that reaches into the area is redrawn whole, so the area takes all of it.
    for (bool grown = area.w > 0; grown;) {
        // One pass may not do: an area 0 to 10 wide grows to 20 through a quad at 8 to 20, and now
        // cuts one at 18 to 30 that was already checked. The loop ends because the area only grows
        // and quadArea keeps it inside the frame.
        grown = false;
        for (const Item& item : nowItems) {
            const PixelRect a = itemArea(item, w, h);
            if (overlaps(a, area) && !contains(area, a)) {
                unite(area, a);
                grown = true;
            }
        }
    }
    damage.area = area;
    return damage;
}

}  // namespace launcher
