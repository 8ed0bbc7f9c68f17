// Text metrics, formatting codes, drawing positions and wrapping with the embedded pixel font.
#include <gtest/gtest.h>

#include <string>

#include "ui/ui_fixture.h"

namespace launcher {
namespace {

using testing::UiFixture;

// "\xC2\xA7" is the section sign that starts a formatting code.
#define CODE "\xC2\xA7"

class TextTest : public UiFixture {};

TEST_F(TextTest, FontMetrics) {
    ASSERT_TRUE(ui.font.loaded());
    EXPECT_EQ(ui.font.capHeight, 7);
    EXPECT_EQ(ui.font.lineHeight, 9);
    const Glyph& h = ui.font.glyph('H');
    EXPECT_EQ(h.width, 5);
    EXPECT_EQ(h.height, 7);
    EXPECT_EQ(h.advance, 6);
    EXPECT_EQ(h.yOffset, 0);
    // Proportional setting of a monospaced design: narrow glyphs advance less.
    EXPECT_LT(ui.font.glyph('i').advance, h.advance);
    EXPECT_EQ(ui.font.glyph(0x1F3FB).advance, 0);
    EXPECT_EQ(ui.font.glyph(0x4E00).advance, ui.font.glyph('?').advance);
}

TEST_F(TextTest, MeasureTable) {
    const TextStyle plain{1, true, false, TextAlign::left};
    const TextStyle bold{1, true, true, TextAlign::left};
    const TextStyle big{3, true, false, TextAlign::left};
    struct Case {
        const char* text;
        TextStyle style;
        float width;
    };
    const Case cases[] = {
        {"HH", plain, 11},
        {"HH", bold, 13},
        {" ", plain, 3},
        {"  ", plain, 7},
        {"", plain, 0},
        {"HH", big, 33},
        {"HH\nH", plain, 11},  // the widest line
        {"H\nHHH", plain, 17},
        {CODE "lHH", plain, 13},           // bold on
        {CODE "LHH", plain, 13},           // letter case does not matter
        {CODE "l" CODE "cHH", plain, 11},  // a colour code ends bold
        {CODE "rHH", bold, 13},            // reset returns to the style's bold
        {CODE "zHH", plain, 11},           // unknown codes do nothing and are not drawn
        {"HH" CODE "l", plain, 11},        // a code at the end applies to nothing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui.measureText(c.text, c.style), c.width) << c.text;
    }
}

TEST_F(TextTest, IncompleteCodeIsDrawnAsCharacters) {
    const float a = ui.measureText("A");
    const float withSign = ui.measureText("A" CODE);
    const Glyph& sign = ui.font.glyph(0xA7);
    EXPECT_EQ(withSign, a + sign.advance);
    // A code cannot reach across a line break.
    EXPECT_EQ(ui.measureText(CODE "\nl"), ui.measureText(CODE));
}

TEST_F(TextTest, CarriageReturnDrawsTheFallback) {
    EXPECT_EQ(ui.measureText("AB\r\nCD"), ui.measureText("AB?"));
    frame();
    ui.drawText(0, 0, "AB\r\nCD", 0xFFFFFFFF, {1, false, false, TextAlign::left});
    EXPECT_EQ(quadCount(), 5u);  // A, B, the fallback, C, D
}

TEST_F(TextTest, DrawPositionsAtScaleTwo) {
    frame();  // 1280 x 720: scale 2
    ASSERT_EQ(ui.guiScale, 2);
    const float w = ui.drawText(10, 20, "H\nH", 0xFFFFFFFF, {1, false, false, TextAlign::left});
    EXPECT_EQ(w, 5);
    ASSERT_EQ(quadCount(), 2u);
    EXPECT_EQ(quad(0), (PixelRect{20, 40, 10, 14}));
    EXPECT_EQ(quad(1), (PixelRect{20, 40 + 18, 10, 14}));  // lineHeight x 2 pixels lower
}

TEST_F(TextTest, ShadowBoldAndAlignment) {
    frame();
    ui.drawText(10, 0, "H", 0x8040FF80, {1, true, true, TextAlign::left});
    ASSERT_EQ(quadCount(), 4u);  // shadow twice (bold), main twice
    EXPECT_EQ(quad(0), (PixelRect{22, 2, 10, 14}));
    EXPECT_EQ(quad(1), (PixelRect{24, 2, 10, 14}));
    EXPECT_EQ(quadColour(0), 0x20103F80u);  // RGB / 4, alpha kept
    EXPECT_EQ(quad(2), (PixelRect{20, 0, 10, 14}));
    EXPECT_EQ(quadColour(2), 0x8040FF80u);

    frame();
    ui.drawText(100, 0, "HH", 0xFFFFFFFF,
                {1, false, false, TextAlign::centre});  // centred: left edge 94.5
    EXPECT_EQ(quad(0).x, 189);
    frame();
    ui.drawText(100, 0, "HH", 0xFFFFFFFF,
                {1, false, false, TextAlign::right});  // right edge at 100
    EXPECT_EQ(quad(0).x, 178);
}

TEST_F(TextTest, ColourCodesKeepTheTextAlpha) {
    frame();
    ui.drawText(0, 0, "H" CODE "cH" CODE "rH", 0xFFFFFF80, {1, true, false, TextAlign::left});
    ASSERT_EQ(quadCount(), 6u);
    EXPECT_EQ(quadColour(0), 0x3F3F3F80u);
    EXPECT_EQ(quadColour(1), 0x3F151580u);  // FF5555 darkened
    EXPECT_EQ(quadColour(2), 0x3F3F3F80u);
    EXPECT_EQ(quadColour(3), 0xFFFFFF80u);
    EXPECT_EQ(quadColour(4), 0xFF555580u);
    EXPECT_EQ(quadColour(5), 0xFFFFFF80u);
    // The codes take no room: the glyphs sit 6 units (12 pixels) apart.
    EXPECT_EQ(quad(4).x - quad(3).x, 12);
}

TEST_F(TextTest, TransparentTextOnlyMeasures) {
    frame();
    EXPECT_EQ(ui.drawText(0, 0, "HH", 0xFFFFFF00), 11);
    EXPECT_EQ(quadCount(), 0u);
}

TEST_F(TextTest, WrapTable) {
    struct Case {
        const char* text;
        float maxWidth;
        const char* wrapped;
    };
    const Case cases[] = {
        {"HH HH HH", 100, "HH HH HH"},
        {"HH HH HH", 27, "HH HH\nHH"},
        {"HH HH HH", 26, "HH\nHH\nHH"},
        {"HHHHHHHHHH", 5, "HHHHHHHHHH"},  // a long word keeps its own line
        {"a  b", 100, "a  b"},            // empty words count
        {"HH\nHH HH", 100, "HH\nHH HH"},
        {"HH\n\nHH", 100, "HH\n\nHH"},
        {"", 10, ""},
        // Carried codes: the last colour code and everything after it; a reset drops them.
        {CODE "cone two", 1, CODE "cone\n" CODE "ctwo"},
        {CODE "c" CODE "lone two", 1, CODE "c" CODE "lone\n" CODE "c" CODE "ltwo"},
        {CODE "l" CODE "cone two", 1, CODE "l" CODE "cone\n" CODE "ctwo"},
        {CODE "c" CODE "rone two", 1,
         CODE "c" CODE "rone\n"
              "two"},
        {CODE "lone " CODE "ctwo three", 1, CODE "lone\n" CODE "l" CODE "ctwo\n" CODE "cthree"},
        {CODE "Cone two", 1, CODE "Cone\n" CODE "Ctwo"},  // copied as written
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui.wrapText(c.text, c.maxWidth), c.wrapped) << c.text;
    }
}

}  // namespace
}  // namespace launcher
