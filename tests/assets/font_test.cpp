// Brickfont as the UI rasterises it: stb_truetype at 9 pixels per em, a pixel counting as ink
// at coverage 128 or more, each bitmap cropped to its ink.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "assets/assets.h"

namespace launcher {
namespace {

// The code points the UI builds glyphs for.
std::vector<int> uiCodePoints() {
    std::vector<int> cps;
    for (int c = 0x20; c <= 0x7E; ++c)
        cps.push_back(c);
    for (int c = 0xA0; c <= 0xFF; ++c)
        cps.push_back(c);
    for (int c : {0x2013, 0x2014, 0x2022, 0x2026, 0x2190, 0x2191, 0x2192, 0x2193})
        cps.push_back(c);
    return cps;
}

struct Raster {
    int inkWidth = 0, inkHeight = 0;
    int inkTop = 0;     // first ink row relative to the baseline (negative above it)
    int advance = 0;    // rounded font advance in pixels
    bool crisp = true;  // every pixel fully covered or empty
};

class BrickfontTest : public testing::Test {
protected:
    void SetUp() override {
        AssetData ttf = findAsset("fonts/Brickfont.ttf");
        ASSERT_NE(ttf.data, nullptr);
        ASSERT_TRUE(stbtt_InitFont(&font_, ttf.data, stbtt_GetFontOffsetForIndex(ttf.data, 0)));
        scale_ = stbtt_ScaleForMappingEmToPixels(&font_, 9.0f);
    }

    Raster raster(int codePoint) const {
        Raster r;
        int advance = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(&font_, codePoint, &advance, &lsb);
        r.advance = std::max(1, static_cast<int>(std::lround(advance * scale_)));
        int x0, y0, x1, y1;
        stbtt_GetCodepointBitmapBoxSubpixel(&font_, codePoint, scale_, scale_, 0, 0, &x0, &y0, &x1,
                                            &y1);
        int w = x1 - x0, h = y1 - y0;
        if (w <= 0 || h <= 0) return r;
        std::vector<unsigned char> bitmap(static_cast<size_t>(w * h));
        stbtt_MakeCodepointBitmapSubpixel(&font_, bitmap.data(), w, h, w, scale_, scale_, 0, 0,
                                          codePoint);
        int minX = w, minY = h, maxX = -1, maxY = -1;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                unsigned char v = bitmap[static_cast<size_t>(y * w + x)];
                if (v > 8 && v < 247) r.crisp = false;
                if (v < 128) continue;
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
        }
        if (maxX < 0) return r;
        r.inkWidth = maxX - minX + 1;
        r.inkHeight = maxY - minY + 1;
        r.inkTop = y0 + minY;
        return r;
    }

    stbtt_fontinfo font_{};
    float scale_ = 0;
};

TEST_F(BrickfontTest, NinePixelsPerEmOf1080Units) {
    EXPECT_FLOAT_EQ(stbtt_ScaleForMappingEmToPixels(&font_, 1080.0f), 1.0f);
    EXPECT_FLOAT_EQ(scale_, 1.0f / 120.0f);
}

TEST_F(BrickfontTest, CapitalHIsFiveWideSevenHighAdvancingSix) {
    int x0, y0, x1, y1;
    ASSERT_TRUE(stbtt_GetCodepointBox(&font_, 'H', &x0, &y0, &x1, &y1));
    EXPECT_EQ(std::lround(y1 * scale_), 7);  // the UI's capital height
    Raster h = raster('H');
    EXPECT_EQ(h.inkWidth, 5);
    EXPECT_EQ(h.inkHeight, 7);
    EXPECT_EQ(h.inkTop, -7);
    EXPECT_EQ(h.advance, 6);
    // The UI advances by ink width + 1, so "HH" measures 6 + 6 - 1 and 13 in bold.
    EXPECT_EQ(2 * (h.inkWidth + 1) - 1, 11);
    EXPECT_EQ(2 * (h.inkWidth + 2) - 1, 13);
}

TEST_F(BrickfontTest, CapitalsAndDigitsStandOnTheBaselineSevenHigh) {
    for (int c : {'A', 'B', 'E', 'M', 'W', 'Z', '0', '5', '9'}) {
        SCOPED_TRACE(c);
        Raster r = raster(c);
        EXPECT_EQ(r.inkTop, -7);
        EXPECT_EQ(r.inkHeight, 7);
    }
}

TEST_F(BrickfontTest, SpacesHaveNoInkAndAdvanceFour) {
    for (int c : {0x20, 0xA0}) {
        Raster r = raster(c);
        EXPECT_EQ(r.inkWidth, 0);
        EXPECT_EQ(r.advance, 4);
    }
}

TEST_F(BrickfontTest, NarrowAndDescendingGlyphs) {
    EXPECT_EQ(raster('i').inkWidth, 1);
    EXPECT_EQ(raster('.').inkWidth, 1);
    EXPECT_EQ(raster('!').inkWidth, 1);
    Raster g = raster('g');
    EXPECT_EQ(g.inkTop, -5);    // x-height of 5
    EXPECT_EQ(g.inkHeight, 7);  // and 2 rows below the baseline
}

TEST_F(BrickfontTest, EveryUiCodePointHasACrispGlyph) {
    for (int c : uiCodePoints()) {
        SCOPED_TRACE(c);
        EXPECT_NE(stbtt_FindGlyphIndex(&font_, c), 0);
        Raster r = raster(c);
        EXPECT_TRUE(r.crisp);
        if (c != 0x20 && c != 0xA0) {
            EXPECT_GT(r.inkWidth, 0);
        }
        // Nothing reaches beyond the lines above and below (line height 9, capitals 7).
        EXPECT_GE(r.inkTop, -9);
        EXPECT_LE(r.inkTop + r.inkHeight, 2);
    }
}

TEST_F(BrickfontTest, UnlistedCodePointsFallBack) {
    EXPECT_EQ(stbtt_FindGlyphIndex(&font_, 0x0D), 0);
    EXPECT_EQ(stbtt_FindGlyphIndex(&font_, 0x4E00), 0);
    EXPECT_NE(stbtt_FindGlyphIndex(&font_, '?'), 0);
}

}  // namespace
}  // namespace launcher
