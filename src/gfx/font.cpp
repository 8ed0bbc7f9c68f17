// Font rasterising through stb_truetype; this file holds the library's one implementation copy.
#include "gfx/font.h"

#include <algorithm>
#include <cmath>
#include <vector>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_truetype.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace launcher {
namespace {

// The code points the launcher's texts use; everything else draws the fallback glyph.
std::vector<std::uint32_t> wantedCodePoints() {
    std::vector<std::uint32_t> list;
    for (std::uint32_t c = 0x20; c <= 0x7E; ++c)
        list.push_back(c);
    for (std::uint32_t c = 0xA0; c <= 0xFF; ++c)
        list.push_back(c);
    for (std::uint32_t c : {0x2013u, 0x2014u, 0x2022u, 0x2026u})
        list.push_back(c);
    for (std::uint32_t c = 0x2190; c <= 0x2193; ++c)
        list.push_back(c);
    return list;
}

int roundHalfAway(double v) {
    return static_cast<int>(std::lround(v));
}

}  // namespace

bool loadFont(Font& font, Atlas& atlas, std::span<const std::uint8_t> ttf) {
    font = Font{};
    if (ttf.empty()) return false;
    stbtt_fontinfo info;
    const int offset = stbtt_GetFontOffsetForIndex(ttf.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&info, ttf.data(), offset)) return false;

    const float scale = stbtt_ScaleForMappingEmToPixels(&info, 9.0f);
    int hx0 = 0, hy0 = 0, hx1 = 0, hy1 = 0;
    // The top of "H" above the baseline, in font units, becomes the cap height: 700 units at 1000
    // per em give 6.3, so 6 pixels and a line of 8. When the library reports no box, the default
    // of 7 stays.
    if (stbtt_GetCodepointBox(&info, 'H', &hx0, &hy0, &hx1, &hy1)) {
        font.capHeight = roundHalfAway(hy1 * static_cast<double>(scale));
    }
    font.lineHeight = font.capHeight + 2;

    std::vector<unsigned char> bitmap;
    for (std::uint32_t cp : wantedCodePoints()) {
        const int index = stbtt_FindGlyphIndex(&info, static_cast<int>(cp));
        // Index 0 means that the font lacks the character. Leaving it out of the map makes
        // Font::glyph answer with the fallback.
        if (index == 0) continue;
        Glyph glyph;
        int advanceWidth = 0, leftBearing = 0;
        stbtt_GetGlyphHMetrics(&info, index, &advanceWidth, &leftBearing);
        // This advance lasts only for glyphs without ink; an inked one gets its advance from its
        // bitmap further down. The space is fixed at 4 pixels, and the lower limit of 1 keeps the
        // pen moving.
        glyph.advance = cp == 0x20 ? 4 : std::max(1, roundHalfAway(advanceWidth * scale));

        int bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
        if (!stbtt_IsGlyphEmpty(&info, index) &&
            stbtt_GetGlyphBox(&info, index, &bx0, &by0, &bx1, &by1)) {
            // Shift so that the box's top-left corner falls on a whole pixel.
            const float left = bx0 * scale;
            // The sign turns because font units count upwards from the baseline and bitmap rows
            // count downwards.
            const float top = -by1 * scale;
            // A left edge at 0.7 is shifted by 0.3 to 1, one at 0.4 by -0.4 to 0, which keeps
            // upright stems from being smeared over two columns.
            const float shiftX = std::round(left) - left;
            const float shiftY = std::round(top) - top;
            int ix0 = 0, iy0 = 0, ix1 = 0, iy1 = 0;
            stbtt_GetGlyphBitmapBoxSubpixel(&info, index, scale, scale, shiftX, shiftY, &ix0, &iy0,
                                            &ix1, &iy1);
            const int w = ix1 - ix0;
            const int h = iy1 - iy0;
            if (w > 0 && h > 0) {
                bitmap.assign(static_cast<std::size_t>(w) * h, 0);
                stbtt_MakeGlyphBitmapSubpixel(&info, bitmap.data(), w, h, w, scale, scale, shiftX,
                                              shiftY, index);
                // The bounds start inside out, so maxX is still -1 if no pixel reaches half
                // coverage. Such a glyph adds nothing to the atlas and keeps only its advance.
                int minX = w, minY = h, maxX = -1, maxY = -1;
                for (int y = 0; y < h; ++y) {
                    for (int x = 0; x < w; ++x) {
                        if (bitmap[static_cast<std::size_t>(y) * w + x] >= 128) {
                            minX = std::min(minX, x);
                            maxX = std::max(maxX, x);
                            minY = std::min(minY, y);
                            maxY = std::max(maxY, y);
                        }
                    }
                }
                if (maxX >= 0) {
                    Image ink;
                    ink.width = maxX - minX + 1;
                    ink.height = maxY - minY + 1;
                    ink.pixels.assign(static_cast<std::size_t>(ink.width) * ink.height * 4, 0);
                    for (int y = 0; y < ink.height; ++y) {
                        for (int x = 0; x < ink.width; ++x) {
                            // The same threshold as in the search for the bounds, so each border
                            // row and column of the cropped picture holds at least one set pixel.
                            const bool on =
                                bitmap[static_cast<std::size_t>(y + minY) * w + x + minX] >= 128;
                            std::uint8_t* px =
                                &ink.pixels[(static_cast<std::size_t>(y) * ink.width + x) * 4];
                            // Unset pixels are white too and differ in alpha alone, so filtering
                            // cannot pull a dark edge into the glyph.
                            px[0] = px[1] = px[2] = 0xFF;
                            px[3] = on ? 0xFF : 0;
                        }
                    }
                    glyph.width = ink.width;
                    glyph.height = ink.height;
                    // iy0 counts from the baseline and is negative above it. With a cap height of
                    // 6, a capital with iy0 = -6 and minY = 0 lands at 0, the top of the line; a
                    // full stop with iy0 = -1 lands at 5.
                    glyph.yOffset = minY + font.capHeight + iy0;
                    glyph.advance = ink.width + 1;
                    glyph.atlasIndex = addAtlasEntry(atlas, std::move(ink));
                }
            }
        }
        font.glyphs[cp] = glyph;
    }

    auto question = font.glyphs.find('?');
    // Without a "?" the fallback is an empty glyph with advance 0, so unknown characters take up
    // no room.
    font.fallback = question != font.glyphs.end() ? question->second : Glyph{};
    // Joiners, variation selectors and skin-tone modifiers vanish from text.
    font.glyphs[0x200D] = Glyph{};
    font.glyphs[0xFE0F] = Glyph{};
    for (std::uint32_t c = 0x1F3FB; c <= 0x1F3FF; ++c)
        font.glyphs[c] = Glyph{};
    // Two single marks and five skin tones were stored whatever the font holds, which makes 7
    // entries without any real glyph.
    if (font.glyphs.size() <= 7) {
        // Only the invisible marks: the font mapped none of the wanted characters.
        font.glyphs.clear();
        return false;
    }
    return true;
}

}  // namespace launcher
