// The background layer: generated vignette and gradient, the pan of a picture, the slideshow's
// schedule and cross-fade, all read from the batch.
#include <gtest/gtest.h>

#include <algorithm>

#include "ui/backgrounds.h"
#include "ui/ui_fixture.h"

namespace launcher {
namespace {

using testing::UiFixture;

SDL_Texture* fakeTexture(std::uintptr_t n) {
    return reinterpret_cast<SDL_Texture*>(n);
}

TEST(Backgrounds, VignetteAndGradient) {
    const Image v = makeVignette();
    ASSERT_EQ(v.width, 64);
    int most = 0;
    for (std::size_t i = 0; i < v.pixels.size(); i += 4) {
        EXPECT_EQ(v.pixels[i], 0);  // black
        most = std::max<int>(most, v.pixels[i + 3]);
    }
    EXPECT_LE(most, 216);
    EXPECT_EQ(most, v.pixels[3]);                    // darkest in the corner
    EXPECT_EQ(v.pixels[(32 * 64 + 32) * 4 + 3], 0);  // clear in the middle

    const Image g = makeGradient();
    ASSERT_EQ(g.height, 64);
    EXPECT_EQ(g.pixels[3], 0);
    EXPECT_EQ(g.pixels[63 * 4 + 3], 254);
    for (int l = 1; l < 64; ++l)
        EXPECT_GE(g.pixels[l * 4 + 3], g.pixels[(l - 1) * 4 + 3]);
}

TEST(Backgrounds, ViewCoversTheWindow) {
    // 16:9 window, 16:9 picture at phase 0: zoomed in by 1.06 (even index), centred vertically.
    BackgroundView v = backgroundView(0, 0, 640, 360, 1280, 720);
    EXPECT_NEAR(v.spanU, 1 / 1.06f, 1e-6);
    EXPECT_NEAR(v.spanV, 1 / 1.06f, 1e-6);
    // Odd pictures start zoomed in further and zoom out.
    EXPECT_NEAR(backgroundView(1, 0, 640, 360, 1280, 720).spanU, 1 / 1.12f, 1e-6);
    EXPECT_NEAR(backgroundView(1, 16.5f, 640, 360, 1280, 720).spanU, 1 / 1.06f, 1e-6);
    // Wider window: the full (zoomed) width, cropped top and bottom.
    v = backgroundView(0, 8, 800, 300, 1280, 720);
    const float z = v.spanU;
    EXPECT_LT(v.spanV, z);
    EXPECT_NEAR(v.spanV, z * (1280.0f / 720) / (800.0f / 300), 1e-6);
    // Narrower window: cropped at the sides.
    v = backgroundView(0, 8, 400, 400, 1280, 720);
    EXPECT_LT(v.spanU, v.spanV);
    // Always inside the picture.
    for (int index = 0; index < 6; ++index) {
        for (float phase : {0.0f, 5.0f, 16.5f, 30.0f}) {
            v = backgroundView(index, phase, 700, 300, 1280, 720);
            EXPECT_GE(v.left, 0);
            EXPECT_GE(v.top, 0);
            EXPECT_LE(v.left + v.spanU, 1.0f + 1e-6f);
            EXPECT_LE(v.top + v.spanV, 1.0f + 1e-6f);
        }
    }
    // The pan direction follows index mod 3: right, left, slightly right.
    EXPECT_LT(backgroundView(0, 0, 640, 360, 1280, 720).left,
              backgroundView(0, 16.5f, 640, 360, 1280, 720).left);
    EXPECT_GT(backgroundView(1, 0, 640, 360, 1280, 720).left,
              backgroundView(1, 16.5f, 640, 360, 1280, 720).left);
}

class BackdropTest : public UiFixture {
protected:
    BackdropTest() {
        backgrounds.vignette = {fakeTexture(0x100), 64, 64};
        backgrounds.gradient = {fakeTexture(0x200), 1, 64};
    }
    // (texture, alpha) of every picture quad of a backdrop at time.
    std::vector<std::pair<SDL_Texture*, int>> pictures(double time) {
        frame();
        drawBackdrop(ui, backgrounds, time);
        std::vector<std::pair<SDL_Texture*, int>> out;
        for (const DrawCommand& c : batch.commands) {
            if (c.texture == backgrounds.vignette.handle ||
                c.texture == backgrounds.gradient.handle) {
                continue;
            }
            for (std::uint32_t q = 0; q < c.vertexCount / 6; ++q) {
                out.emplace_back(c.texture, batch.vertices[c.firstVertex + q * 6].a);
            }
        }
        return out;
    }
    Backgrounds backgrounds;
};

TEST_F(BackdropTest, OverlaysWithoutPictures) {
    frame();
    drawBackdrop(ui, backgrounds, 0);
    ASSERT_EQ(quadCount(), 3u);
    EXPECT_EQ(batch.commands[0].texture, backgrounds.vignette.handle);
    EXPECT_EQ(quad(0), (PixelRect{0, 0, 1280, 720}));
    EXPECT_EQ(quad(1), (PixelRect{0, 0, 1280, 96}));
    EXPECT_EQ(batch.vertices[6].v, 1);  // upside down: darkest at the top
    EXPECT_EQ(quadColour(1), 0x000000A0u);
    EXPECT_EQ(quad(2), (PixelRect{0, 720 - 180, 1280, 180}));
    EXPECT_EQ(quadColour(2), 0x000000C0u);
}

TEST_F(BackdropTest, ScheduleAndCrossFade) {
    backgrounds.pictures = {
        {fakeTexture(1), 1280, 720}, {fakeTexture(2), 1280, 720}, {fakeTexture(3), 1280, 720}};
    using P = std::vector<std::pair<SDL_Texture*, int>>;
    EXPECT_EQ(pictures(0), (P{{fakeTexture(1), 255}}));  // first picture, no fade
    EXPECT_EQ(pictures(10.9), (P{{fakeTexture(1), 255}}));
    // At 11 s the second starts fading in over the first (its alpha is still 0).
    EXPECT_EQ(pictures(11), (P{{fakeTexture(1), 255}}));
    const P mid = pictures(12.25);
    ASSERT_EQ(mid.size(), 2u);
    EXPECT_EQ(mid[0], (std::pair{fakeTexture(1), 255}));
    EXPECT_EQ(mid[1].first, fakeTexture(2));
    EXPECT_EQ(mid[1].second, 128);
    EXPECT_EQ(pictures(13.5), (P{{fakeTexture(2), 255}}));
    EXPECT_EQ(pictures(42), (P{{fakeTexture(1), 255}}));  // t = 45: back to the first
}

TEST_F(BackdropTest, OnePictureFadesIntoItself) {
    backgrounds.pictures = {{fakeTexture(1), 1280, 720}};
    const auto drawn = pictures(12);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].first, fakeTexture(1));
    EXPECT_EQ(drawn[1].first, fakeTexture(1));
    EXPECT_EQ(drawn[0].second, 255);
    EXPECT_LT(drawn[1].second, 255);
}

}  // namespace
}  // namespace launcher
