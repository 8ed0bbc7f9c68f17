// The drawing primitives' output in the batch: quads, sprites, nine-slices, clips, the GUI scale
// and widget identity.
#include <gtest/gtest.h>

#include <cmath>

#include "ui/ui_fixture.h"

namespace launcher {
namespace {

using testing::UiFixture;

// The fixture's tests start a frame, draw in GUI units and compare the quads, vertices and
// commands collected in the batch, which are in pixels at the frame's scale. The default frame
// gives scale 2 and 1920 x 1080 gives scale 3, and the expected numbers follow from that. Starting
// another frame empties the batch, so indices count from there. The tests without the fixture call
// plain functions for the scale, widget ids and colours.
class DrawTest : public UiFixture {};

TEST(GuiScale, Rules) {
    struct Case {
        int requested, widthPx, heightPx, scale;
    };
    // Zero and the negative request give 2 at 1280 x 720 while the oversized 5 gives 3 there, so
    // the automatic choice can stay below the largest scale an explicit request reaches. Even 100
    // x 50 still gets 1.
    const Case cases[] = {
        {0, 1280, 720, 2},  {0, 1920, 1080, 3}, {0, 720, 460, 1},   {0, 100, 50, 1},
        {0, 2560, 1440, 4}, {5, 1280, 720, 3},  // too large: the largest that fits
        {2, 1920, 1080, 2}, {1, 1920, 1080, 1}, {-3, 1280, 720, 2}, {3, 960, 720, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseGuiScale(c.requested, c.widthPx, c.heightPx), c.scale)
            << c.requested << " " << c.widthPx << "x" << c.heightPx;
    }
}

TEST_F(DrawTest, FrameSizeInUnits) {
    frame({}, 1281, 721);
    EXPECT_EQ(ui.guiScale, 2);
    EXPECT_FLOAT_EQ(ui.width, 640.5f);
    EXPECT_FLOAT_EQ(ui.height, 360.5f);
}

TEST_F(DrawTest, RectEdgesRoundSoNeighboursMeet) {
    frame({}, 1920, 1080);  // scale 3
    ui.fillRect({0.5f, 0, 1.0f, 1}, 0xFFFFFFFF);
    // The shared edge at 1.5 units is 4.5 pixels for both rectangles and rounds to 5 in both, so
    // no gap or overlap appears.
    ui.fillRect({1.5f, 0, 1.0f, 1}, 0xFFFFFFFF);
    ASSERT_EQ(quadCount(), 2u);
    EXPECT_EQ(quad(0).x + quad(0).w, quad(1).x);
    EXPECT_EQ(quad(0), (PixelRect{2, 0, 3, 3}));  // 1.5 -> 2, 4.5 -> 5: halves away from zero
    // The fill samples the centre of the atlas's white block.
    EXPECT_EQ(batch.vertices[0].u, ui.atlas.whiteU);
    EXPECT_EQ(batch.vertices[3].v, ui.atlas.whiteV);
}

TEST_F(DrawTest, QuadLayoutAndSkips) {
    frame();
    ui.fillRect({1, 1, 2, 2}, 0x11223344);
    ui.fillRect({1, 1, 2, 2}, 0x11223300);  // transparent: nothing
    ui.fillRect({1, 1, 0, 2}, 0x11223344);  // empty: nothing
    ASSERT_EQ(batch.vertices.size(), 6u);
    const UiVertex* v = batch.vertices.data();
    // (top-left, top-right, bottom-right) and (top-left, bottom-right, bottom-left)
    EXPECT_EQ(v[0].x, 2);
    EXPECT_EQ(v[1].x, 6);
    EXPECT_EQ(v[2].y, 6);
    EXPECT_EQ(v[5].x, 2);
    EXPECT_EQ(v[5].y, 6);
    EXPECT_EQ(v[0].z, 0);
    EXPECT_EQ(v[0].r, 0x11);
    EXPECT_EQ(v[0].a, 0x44);
    ASSERT_EQ(batch.commands.size(), 1u);
    EXPECT_EQ(batch.commands[0].vertexCount, 6u);
}

TEST_F(DrawTest, CommandsSplitOnTextureAndScissor) {
    frame();
    // The address is only an identity to compare in the commands. No texture exists there, so this
    // test must not render or query it.
    auto* picture = reinterpret_cast<SDL_Texture*>(std::uintptr_t{0x1000});
    const Texture texture{picture, 4, 4};
    ui.fillRect({0, 0, 5, 5}, 0xFFFFFFFF);
    ui.drawSprite(spritePanel, {0, 0, 20, 20}, 0xFFFFFFFF);  // same atlas: joins
    ui.drawImage(texture, {0, 0, 5, 5}, 0xFFFFFFFF);
    ui.pushClip({0, 0, 10, 10});
    // The texture is the same as in the call before, but a command has one scissor for all its
    // vertices, so the clip starts a new one.
    ui.drawImage(texture, {0, 0, 5, 5}, 0xFFFFFFFF);
    ui.popClip();
    ui.fillRect({0, 0, 5, 5}, 0xFFFFFFFF);
    ui.drawImage(Texture{}, {0, 0, 5, 5}, 0xFFFFFFFF);  // invalid: nothing
    ASSERT_EQ(batch.commands.size(), 4u);
    EXPECT_EQ(batch.commands[0].texture, nullptr);
    EXPECT_EQ(batch.commands[0].vertexCount, 60u);  // 1 fill + 9 slices
    EXPECT_EQ(batch.commands[1].texture, picture);
    EXPECT_EQ(batch.commands[1].scissor.w, 0);
    EXPECT_EQ(batch.commands[2].scissor, (PixelRect{0, 0, 20, 20}));
    EXPECT_EQ(batch.commands[3].texture, nullptr);
    EXPECT_EQ(batch.commands[3].firstVertex, 72u);
    // The picture's whole texture.
    EXPECT_EQ(batch.vertices[60].u, 0);
    EXPECT_EQ(batch.vertices[62].u, 1);
    EXPECT_EQ(batch.vertices[62].v, 1);
}

TEST_F(DrawTest, NineSliceAtScaleThree) {
    frame({}, 1920, 1080);
    ASSERT_EQ(ui.guiScale, 3);
    const AtlasPlacement& a = ui.atlas.placements[ui.sprites[spritePanel].atlasIndex];
    ASSERT_EQ(a.w, 12);
    ui.drawSprite(spritePanel, {10, 10, 20, 20}, 0xFFFFFFFF);  // border 4: 12-pixel corners
    ASSERT_EQ(quadCount(), 9u);
    // The 20 units are 60 pixels, split into 12 + 36 + 12, so columns start at 30, 42 and 78.
    // Quads run row by row, which makes 4 the centre and 8 the bottom right corner.
    EXPECT_EQ(quad(0), (PixelRect{30, 30, 12, 12}));
    EXPECT_EQ(quad(1), (PixelRect{42, 30, 36, 12}));
    EXPECT_EQ(quad(4), (PixelRect{42, 42, 36, 36}));
    EXPECT_EQ(quad(8), (PixelRect{78, 78, 12, 12}));
    const float bu = (a.uMax - a.uMin) * 4 / 12;
    EXPECT_FLOAT_EQ(batch.vertices[0].u, a.uMin);
    EXPECT_FLOAT_EQ(batch.vertices[1].u, a.uMin + bu);  // top-right of the first corner
    EXPECT_FLOAT_EQ(batch.vertices[8 * 6 + 2].u, a.uMax);
    EXPECT_FLOAT_EQ(batch.vertices[8 * 6 + 2].v, a.vMax);

    // Drawn 6 units (18 pixels) high, the corners shrink to 9 pixels.
    frame({}, 1920, 1080);
    // Two 12-pixel corners need 24 pixels but only 18 are there, so each gets 9. Their width
    // shrinks along with the height, and the bottom row starts at 30 + 9 = 39 as quads 3 to 5.
    ui.drawSprite(spritePanel, {10, 10, 20, 6}, 0xFFFFFFFF);
    ASSERT_EQ(quadCount(), 6u);  // the middle row has no height left
    EXPECT_EQ(quad(0), (PixelRect{30, 30, 9, 9}));
    EXPECT_EQ(quad(3), (PixelRect{30, 39, 9, 9}));
}

TEST_F(DrawTest, PlainSpriteIsOneQuad) {
    frame();
    ui.drawSprite(spriteHeartFull, {0, 0, 9, 9}, 0xFFFFFFFF);
    ui.drawSprite(99, {0, 0, 9, 9}, 0xFFFFFFFF);
    EXPECT_EQ(quadCount(), 1u);
}

TEST_F(DrawTest, ClipStackIntersects) {
    frame();  // scale 2
    ui.pushClip({10, 10, 100, 100});
    EXPECT_EQ(batch.scissor, (PixelRect{20, 20, 200, 200}));
    // In pixels the first clip ends at 220 and this one starts at 100, so 120 remain on each axis.
    ui.pushClip({50, 50, 100, 100});
    EXPECT_EQ(batch.scissor, (PixelRect{100, 100, 120, 120}));
    // A scissor width of 0 stands for no clipping, as after the last pop below, so an empty
    // intersection stored that way would let everything through.
    ui.pushClip({500, 500, 10, 10});  // entirely outside: a 1 x 1 clip, not an empty one
    EXPECT_EQ(batch.scissor, (PixelRect{1000, 1000, 1, 1}));
    ui.popClip();
    EXPECT_EQ(batch.scissor, (PixelRect{100, 100, 120, 120}));
    ui.popClip();
    ui.popClip();
    EXPECT_EQ(batch.scissor.w, 0);
    ui.popClip();  // popping an empty stack does nothing
    EXPECT_TRUE(ui.clipStack.empty());

    // A clip limits hovering too.
    frame(pointer(30, 30));
    EXPECT_TRUE(ui.isHovered({0, 0, 100, 100}));
    // The pointer at pixel 30 is at 15 units, inside the rectangle but outside this clip, which
    // starts at 20.
    ui.pushClip({20, 20, 10, 10});
    EXPECT_FALSE(ui.isHovered({0, 0, 100, 100}));
    ui.popClip();
}

TEST_F(DrawTest, FrameStartClearsTheBatch) {
    frame();
    ui.pushClip({0, 0, 10, 10});
    ui.fillRect({0, 0, 1, 1}, 0xFFFFFFFF);
    frame();
    EXPECT_TRUE(batch.vertices.empty());
    EXPECT_TRUE(batch.commands.empty());
    EXPECT_EQ(batch.scissor.w, 0);
    EXPECT_TRUE(ui.clipStack.empty());
}

TEST(WidgetId, QuarterUnits) {
    const Rect r{10, 20, 30, 40};
    EXPECT_EQ(widgetId("button", r), widgetId("button", r));
    EXPECT_NE(widgetId("button", r), widgetId("choice", r));
    EXPECT_NE(widgetId("button", r), widgetId("button", {10.25f, 20, 30, 40}));
    EXPECT_NE(widgetId("button", r), widgetId("button", {10, 20, 30, 40.25f}));
    // Within the same quarter unit the id stays.
    EXPECT_EQ(widgetId("button", r), widgetId("button", {10.1f, 20, 30, 40}));
    // Values round to the nearest quarter and are not cut off: 10.1 * 4 = 40.4 gives 40, but 10.2
    // * 4 = 40.8 gives 41.
    EXPECT_NE(widgetId("button", {10.1f, 20, 30, 40}), widgetId("button", {10.2f, 20, 30, 40}));
    // FNV-1a of the kind, then each value in quarter units.
    std::uint32_t h = 0x811C9DC5u;
    for (char c : std::string_view("button"))
        h = (h ^ static_cast<std::uint8_t>(c)) * 16777619u;
    // Each value enters the hash as one whole 32-bit word, not byte by byte as the characters do.
    for (std::uint32_t q : {40u, 80u, 120u, 160u})
        h = (h ^ q) * 16777619u;
    EXPECT_EQ(widgetId("button", r), h);
}

TEST_F(DrawTest, HoverAnimationFollowsTheId) {
    frame({}, 1280, 720, 0.1f);
    const float v = ui.hoverAnim({0, 0, 10, 10}, "button", 1, 22);
    // One step covers 1 - exp(-speed * time) of the way to the target: 22 * 0.1 = 2.2 gives about
    // 0.889. A second call with the same id goes on from there, even within the frame.
    EXPECT_NEAR(v, 1 - std::exp(-2.2f), 1e-5);
    EXPECT_GT(ui.hoverAnim({0, 0, 10, 10}, "button", 1, 22), v);
    // Moved by a quarter unit: a new widget, its animation starts again.
    EXPECT_NEAR(ui.hoverAnim({0.25f, 0, 10, 10}, "button", 1, 22), v, 1e-5);
}

TEST(Colours, MixAndEase) {
    EXPECT_EQ(mixColour(0x00000000, 0xFFFFFFFF, 0.5f), 0x80808080u);
    EXPECT_EQ(mixColour(0x0C0D10FF, 0xF0B74AFF, 0), 0x0C0D10FFu);
    EXPECT_EQ(mixColour(0x0C0D10FF, 0xF0B74AFF, 7), 0xF0B74AFFu);
    EXPECT_EQ(easeInOutCubic(0.5f), 0.5f);
    EXPECT_EQ(easeInOutCubic(-1), 0);
    EXPECT_EQ(easeInOutCubic(0.25f), 0.0625f);
    // A shape loses some alpha even at a factor of 1, while text scales directly: 240 * 0.5 = 120,
    // which is 0x78.
    EXPECT_EQ(fadeShape(0x1F2228F0, 1), 0x1F2228E2u);  // 240 -> 226
    EXPECT_EQ(fadeText(0xFFFFFFF0, 0.5f), 0xFFFFFF78u);
}

}  // namespace
}  // namespace launcher
