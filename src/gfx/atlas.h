// The UI atlas: every glyph, every UI sprite and a white block packed into one picture, so that
// text, sprites and solid fills share one texture and one draw call. Built once at start-up.
#pragma once

#include <cstdint>
#include <vector>

#include "base/image.h"

namespace launcher {

// Where one entry landed, in atlas pixels and in texture coordinates (0..1).
struct AtlasPlacement {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    float uMin = 0;
    float vMin = 0;
    float uMax = 0;
    float vMax = 0;
};

struct Atlas {
    std::vector<Image> entries;  // the index of an entry is its atlas index
    std::vector<AtlasPlacement> placements;
    int whiteIndex = -1;  // the 3 x 3 white block, -1 before packing
    int width = 0;
    int height = 0;
    // width x height x 4 bytes, RGBA with straight alpha: the renderer blends straight alpha, so
    // the texture keeps the pixels as the pictures have them.
    std::vector<std::uint8_t> pixels;
    float whiteU = 0;  // texture coordinate of the white block's centre
    float whiteV = 0;
};

// Adds a picture (may be empty: it gets a zero-size slot) and returns its atlas index.
int addAtlasEntry(Atlas& atlas, Image image);

// Adds the white block and places every entry on shelves, tallest first, with a one-pixel gap;
// fills pixels and placements. The width is at least 256, the height a power of two.
void packAtlas(Atlas& atlas);

}  // namespace launcher
