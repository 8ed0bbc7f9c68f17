/*
 * Packs pictures of different sizes into one RGBA sheet. Pictures are gathered first, each known
 * from then on by its position in entries; packing sorts a separate list of indices, so those
 * positions stay valid, then gives each picture a place, copies its rows and derives its texture
 * coordinates. Additions have to come before packing, because the sheet and the placements are not
 * extended afterwards.
 */
#include "gfx/atlas.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace launcher {

int addAtlasEntry(Atlas& atlas, Image image) {
    if (image.empty()) image = Image{};
    atlas.entries.push_back(std::move(image));
    return static_cast<int>(atlas.entries.size()) - 1;
}

void packAtlas(Atlas& atlas) {
    Image white;
    white.width = 3;
    white.height = 3;
    white.pixels.assign(3 * 3 * 4, 0xFF);
    atlas.whiteIndex = addAtlasEntry(atlas, std::move(white));

    int widest = 0;
    for (const Image& e : atlas.entries)
        widest = std::max(widest, e.width);
    // One free pixel stays on either side of the widest picture: 300 pixels give 302, and 1 + 300
    // + 1 still fits the row.
    atlas.width = std::max(256, widest + 2);

    // Tallest first; entries of equal height keep their atlas order.
    std::vector<int> order(atlas.entries.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return atlas.entries[a].height > atlas.entries[b].height;
    });

    atlas.placements.assign(atlas.entries.size(), AtlasPlacement{});
    int x = 1;
    int y = 1;
    int shelf = 0;
    for (int index : order) {
        const Image& e = atlas.entries[index];
        if (x + e.width + 1 > atlas.width) {
            y += shelf + 1;
            x = 1;
            shelf = 0;
        }
        AtlasPlacement& p = atlas.placements[index];
        p.x = x;
        p.y = y;
        p.w = e.width;
        p.h = e.height;
        shelf = std::max(shelf, e.height);
        x += e.width + 1;
    }
    // With the last shelf at y = 1 and 40 pixels high, 42 rows are needed and 64 are taken.
    int height = 2;
    while (height < y + shelf + 1)
        height *= 2;
    atlas.height = height;

    atlas.pixels.assign(static_cast<std::size_t>(atlas.width) * atlas.height * 4, 0);
    const float fw = static_cast<float>(atlas.width);
    const float fh = static_cast<float>(atlas.height);
    for (std::size_t i = 0; i < atlas.entries.size(); ++i) {
        const Image& e = atlas.entries[i];
        AtlasPlacement& p = atlas.placements[i];
        for (int row = 0; row < e.height; ++row) {
            std::memcpy(
                &atlas.pixels[(static_cast<std::size_t>(p.y + row) * atlas.width + p.x) * 4],
                &e.pixels[static_cast<std::size_t>(row) * e.width * 4],
                static_cast<std::size_t>(e.width) * 4);
        }
        p.uMin = p.x / fw;
        p.vMin = p.y / fh;
        p.uMax = (p.x + p.w) / fw;
        p.vMax = (p.y + p.h) / fh;
    }
    const AtlasPlacement& w = atlas.placements[atlas.whiteIndex];
    // One and a half pixels in is the middle of the block's centre pixel, so smooth filtering
    // meets white on all sides.
    atlas.whiteU = (w.x + 1.5f) / fw;
    atlas.whiteV = (w.y + 1.5f) / fh;
}

}  // namespace launcher
