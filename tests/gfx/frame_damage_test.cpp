// What a frame changes against the one before it, from the two batches alone.
#include "gfx/frame_damage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gfx/overlay.h"

namespace launcher {
namespace {

// Compares two recorded batches without drawing either. A helper builds each batch as a backdrop,
// a mark and then a case's own quads; the earlier one is kept in a DrawnBatch and the later one is
// held against it. The backdrops are compared first, and the quads after the mark then decide
// which rectangle has to be redrawn, or that the whole frame must be.
constexpr int kW = 200;
constexpr int kH = 100;

// A backdrop of one quad over the frame, then the quads `draw` adds.
UiRenderer batch(const std::function<void(UiRenderer&)>& draw, float backdropU = 0) {
    UiRenderer r;
    r.beginFrame(kW, kH);
    r.addQuad(0, 0, kW, kH, backdropU, 0, 1, 1, 0xFFFFFFFF);
    // The mark has to fall between the backdrop and the case's quads: what precedes it is compared
    // as backdrop, what follows is searched for damage.
    r.markBackdropEnd();
    draw(r);
    return r;
}

void button(UiRenderer& r, float x) {
    r.addQuad(x, 10, 20, 10, 0, 0, 1, 1, 0x808080FF);
}

TEST(FrameDamageTest, TheAreaHoldsWhatChangedAndEveryQuadReachingIntoIt) {
    struct Case {
        std::string name;
        std::function<void(UiRenderer&)> before;
        std::function<void(UiRenderer&)> now;
        bool whole;
        PixelRect area;
    };
    const auto panel = [](UiRenderer& r) { r.addQuad(100, 0, 60, 50, 0, 0, 1, 1, 0x00000080); };
    // Areas cover the old and new places of changed quads plus a pixel on each side, cut to the
    // frame. For the moved button, x 10 to 30 and 40 to 60 join to 10 to 60, then widen to 9 to
    // 61, hence 52.
    const std::vector<Case> cases = {
        {"the same quads",
         [](UiRenderer& r) { button(r, 10); },
         [](UiRenderer& r) { button(r, 10); },
         false,
         {}},
        {"a quad moved",
         [](UiRenderer& r) { button(r, 10); },
         [](UiRenderer& r) { button(r, 40); },
         false,
         {9, 9, 52, 12}},
        {"a quad added among others",
         [](UiRenderer& r) {
             button(r, 10);
             button(r, 150);
         },
         [](UiRenderer& r) {
             button(r, 10);
             // The insertion shifts the button at 150 from second to third place, yet it must stay
             // out of the area, so quads cannot be paired by position in the batch alone.
             button(r, 70);
             button(r, 150);
         },
         false,
         {69, 9, 22, 12}},
        {"a change under a panel takes all of the panel",
         [&](UiRenderer& r) {
             button(r, 110);
             panel(r);
         },
         [&](UiRenderer& r) {
             // Same rectangle as the button, only the colour differs. The damage starts at x 109
             // to 131 and grows to the panel's 99 to 161, because the panel is blended over it.
             r.addQuad(110, 10, 20, 10, 0, 0, 1, 1, 0x909090FF);
             panel(r);
         },
         false,
         {99, 0, 62, 51}},
        {"an overlay after the backdrop",
         [](UiRenderer& r) { button(r, 10); },
         [](UiRenderer& r) {
             // Static, so the overlay outlives this lambda and still exists when the finished
             // batch is compared.
             static const Overlay overlay =
                 makeDarkenOverlay(2, 2, std::vector<std::uint8_t>(16, 255), 10);
             r.addOverlay(overlay, 0, 0);
         },
         true,
         {}},
    };
    for (const Case& c : cases) {
        DrawnBatch before;
        before.keep(batch(c.before));
        const UiRenderer now = batch(c.now);
        ASSERT_TRUE(sameBackdrop(now, before)) << c.name;
        const FrameDamage damage = frameDamage(now, before);
        EXPECT_EQ(damage.whole, c.whole) << c.name;
        // With whole set the area carries no expectation, so it is left unchecked.
        if (!c.whole) {
            EXPECT_EQ(damage.area, c.area)
                << c.name << ": " << damage.area.x << ", " << damage.area.y << ", " << damage.area.w
                << " x " << damage.area.h;
        }
    }
}

TEST(FrameDamageTest, ABackdropThatMovedOrAnotherFrameSizeIsNotTheSame) {
    DrawnBatch before;
    before.keep(batch([](UiRenderer& r) { button(r, 10); }));
    // Only the backdrop's left texture coordinate differs, 0.01 against 0, so comparing positions
    // alone would miss it.
    EXPECT_FALSE(sameBackdrop(batch([](UiRenderer& r) { button(r, 10); }, 0.01f), before));
    // No mark: nothing counts as backdrop, and the first quad is a command of its own.
    UiRenderer unmarked;
    unmarked.beginFrame(kW, kH);
    unmarked.addQuad(0, 0, kW, kH, 0, 0, 1, 1, 0xFFFFFFFF);
    button(unmarked, 10);
    EXPECT_FALSE(sameBackdrop(unmarked, before));
}

TEST(FrameDamageTest, AQuadReachesThePixelsAroundItWithinItsScissorAndTheFrame) {
    UiVertex quad[6];
    const float xs[6] = {10.5f, 30.2f, 30.2f, 10.5f, 30.2f, 10.5f};
    const float ys[6] = {5, 5, 15, 5, 15, 15};
    for (int i = 0; i < 6; ++i) {
        quad[i].x = xs[i];
        quad[i].y = ys[i];
    }
    // Fractions round outwards before the extra pixel: 10.5 gives 10 - 1 = 9 and 30.2 gives 31 + 1
    // = 32, so the width is 23. An empty scissor does not clip.
    EXPECT_EQ(quadArea(quad, {}, kW, kH), (PixelRect{9, 4, 23, 12}));
    EXPECT_EQ(quadArea(quad, {20, 0, 50, 10}, kW, kH), (PixelRect{20, 4, 12, 6}));
    EXPECT_EQ(quadArea(quad, {}, 25, 10), (PixelRect{9, 4, 16, 6}));
    // A scissor that misses the quad gives the empty rectangle, not one with a negative size.
    EXPECT_EQ(quadArea(quad, {40, 40, 5, 5}, kW, kH), (PixelRect{}));
}

}  // namespace
}  // namespace launcher
