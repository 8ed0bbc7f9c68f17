// The UI's pixel font: glyph bitmaps rasterised once at start-up at 9 pixels per em and added to
// the atlas. Sizes are in font pixels (one GUI unit at text scale 1).
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>

#include "gfx/atlas.h"

namespace launcher {

struct Glyph {
    int atlasIndex = -1;  // -1: nothing to draw
    int xOffset = 0;      // always 0: the ink starts at the pen
    int yOffset = 0;      // from the top of the line (cap height above the baseline)
    int width = 0;
    int height = 0;
    int advance = 0;  // ink width plus one pixel of gap
};

struct Font {
    std::unordered_map<std::uint32_t, Glyph> glyphs;
    Glyph fallback;  // every code point not in the map ("?" when the font has it)
    int capHeight = 7;
    int lineHeight = 9;

    bool loaded() const { return !glyphs.empty(); }
    const Glyph& glyph(std::uint32_t codePoint) const {
        auto it = glyphs.find(codePoint);
        return it == glyphs.end() ? fallback : it->second;
    }
};

// Rasterises the glyphs the launcher uses from TrueType data and adds their ink to the atlas
// (before it is packed). Returns false, leaving the font empty, when the data is not a font.
bool loadFont(Font& font, Atlas& atlas, std::span<const std::uint8_t> ttf);

}  // namespace launcher
