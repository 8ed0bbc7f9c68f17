// Renderer set-up on a virtual display: back-end names, size, screenshots and frame pacing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

#include "gfx/window_fixture.h"
#include "support/temp_dir.h"

namespace launcher {
namespace {

using testing::WindowFixture;

TEST(RendererName, Mapping) {
    struct Case {
        const char* option;
        bool accepted;
        const char* sdl;
    };
    const Case cases[] = {
        {"", true, ""},
        {"auto", true, ""},
        {"d3d11", true, "direct3d11"},
        {"vulkan", true, "opengles2"},
        {"opengl", true, "opengl"},
        {"metal", true, "metal"},
        {"software", true, "software"},
        {"OpenGL", false, ""},
        {"Auto", false, ""},
        {"opengl ", false, ""},
        {"gl", false, ""},
    };
    for (const Case& c : cases) {
        std::string sdl = "unchanged";
        EXPECT_EQ(mapRendererName(c.option, sdl), c.accepted) << c.option;
        if (c.accepted) {
            EXPECT_EQ(sdl, c.sdl) << c.option;
        }
    }
}

TEST(RendererName, UnknownIsRefusedWithAMessage) {
    Gfx gfx;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(gfx.init(nullptr, "Vulkan"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Unknown renderer 'Vulkan'\n");
    EXPECT_FALSE(gfx.initialised);
    gfx.shutdown();  // safe after a failed init
}

class GfxTest : public WindowFixture {};

TEST_F(GfxTest, StartsAndKeepsTheSize) {
    EXPECT_TRUE(gfx.initialised);
    EXPECT_EQ(gfx.backendName(), "software");
    EXPECT_EQ(gfx.width, 640);
    EXPECT_EQ(gfx.height, 480);
    gfx.resize(0, 300);  // minimised: ignored
    EXPECT_EQ(gfx.width, 640);
    gfx.resize(800, 600);
    EXPECT_EQ(gfx.width, 800);
    EXPECT_EQ(gfx.height, 600);
    int w = 0, h = 0;
    gfx.outputSize(w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
}

TEST_F(GfxTest, TexturesAndScreenshot) {
    EXPECT_FALSE(createTexture(gfx, 0, 4, {}, false).valid());
    const std::uint8_t red[4] = {255, 0, 0, 255};
    Texture texture = createTexture(gfx, 1, 1, red, false);
    ASSERT_TRUE(texture.valid());
    // Without an atlas texture nothing but the clear is drawn.
    gfx.renderer.beginFrame(640, 480);
    gfx.renderer.addQuad(0, 0, 10, 10, 0, 0, 1, 1, 0xFFFFFFFF, texture.handle);
    gfx.flush();
    EXPECT_EQ(gfx.readPixels().pixels[0], 0);
    // With one, a quad on a stand-alone texture.
    const std::uint8_t white[4] = {255, 255, 255, 255};
    gfx.atlasTexture = createTexture(gfx, 1, 1, white, false);
    gfx.flush();
    const Image frame = gfx.readPixels();
    ASSERT_EQ(frame.width, 640);
    EXPECT_EQ(frame.pixels[0], 255);
    EXPECT_EQ(frame.pixels[1], 0);
    EXPECT_EQ(frame.pixels[(10 * 640 + 10) * 4], 0);  // outside the quad: cleared to black

    launcher::testing::TempDir dir;
    std::string error;
    ASSERT_TRUE(gfx.saveScreenshot(dir / "shot.png", error)) << error;
    const std::string png = launcher::testing::readFile(dir / "shot.png");
    const Image decoded =
        decodePng({reinterpret_cast<const std::uint8_t*>(png.data()), png.size()});
    EXPECT_EQ(decoded.pixels, frame.pixels);
    EXPECT_FALSE(gfx.saveScreenshot(dir / "missing" / "shot.png", error));
    destroyTexture(texture);
    EXPECT_FALSE(texture.valid());
}

TEST_F(GfxTest, AStretchedTextureDrawsLikeTheStretch) {
    // An image with colour and alpha varying across it, stretched over a white background by
    // the back end, against the same image stretched once and drawn 1:1.
    constexpr int kW = 7, kH = 5;
    std::vector<std::uint8_t> image(kW * kH * 4);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>((i * 97 + i / 4 * 31) % 256);
    const std::uint8_t white[4] = {255, 255, 255, 255};
    gfx.atlasTexture = createTexture(gfx, 1, 1, white, false);
    Texture small = createTexture(gfx, kW, kH, image, true);
    ASSERT_TRUE(small.valid());
    const auto drawn = [&](const Texture& texture, int w, int h) {
        gfx.renderer.beginFrame(640, 480);
        gfx.renderer.addQuad(0, 0, 640, 480, 0, 0, 0, 0, 0xFFFFFFFF);
        gfx.renderer.addQuad(0, 0, static_cast<float>(w), static_cast<float>(h), 0, 0, 1, 1,
                             0xFFFFFFFF, texture.handle);
        gfx.flush();
        return gfx.readPixels();
    };
    for (const auto& [w, h] : {std::pair{640, 480}, std::pair{301, 177}}) {
        Texture stretched = createStretchedTexture(gfx, kW, kH, image, w, h);
        ASSERT_TRUE(stretched.valid());
        EXPECT_EQ(stretched.width, w);
        EXPECT_EQ(stretched.height, h);
        const Image before = drawn(small, w, h);
        const Image now = drawn(stretched, w, h);
        ASSERT_EQ(before.width, 640);
        EXPECT_TRUE(before.pixels == now.pixels) << w << " x " << h;
        destroyTexture(stretched);
    }
    EXPECT_FALSE(createStretchedTexture(gfx, kW, kH, image, 0, 10).valid());
    EXPECT_FALSE(createStretchedTexture(gfx, kW + 1, kH, image, 10, 10).valid());  // too few
    destroyTexture(small);
}

TEST(UiRendererTest, AQuadThatReplacesTheWholeFrameHidesTheCommandsBelowIt) {
    // Only commands are compared here: nothing is drawn. Two distinct textures (never used).
    alignas(8) static char textures[2];
    auto* picture = reinterpret_cast<SDL_Texture*>(&textures[0]);
    auto* other = reinterpret_cast<SDL_Texture*>(&textures[1]);
    struct Case {
        const char* what;
        float x, y, w, h;  // the opaque picture's quad, after a fill and before a panel
        bool replace;
        PixelRect scissor;
        std::size_t firstShown;
    };
    const Case cases[] = {
        {"the whole frame", 0, 0, 640, 480, true, {}, 1},
        {"beyond the frame", -3, -2, 650, 490, true, {}, 1},
        {"blended", 0, 0, 640, 480, false, {}, 0},
        {"a pixel short", 0, 0, 639, 480, true, {}, 0},
        {"moved a pixel", 0, 1, 640, 480, true, {}, 0},
        {"under a scissor", 0, 0, 640, 480, true, {0, 0, 640, 480}, 0},
    };
    for (const Case& c : cases) {
        UiRenderer batch;
        batch.beginFrame(640, 480);
        batch.addQuad(0, 0, 640, 480, 0, 0, 0, 0, 0x101218FF);
        batch.scissor = c.scissor;
        batch.addQuad(c.x, c.y, c.w, c.h, 0, 0, 1, 1, 0xFFFFFFFF, picture, c.replace);
        batch.scissor = PixelRect{};
        batch.addQuad(10, 10, 50, 50, 0, 0, 1, 1, 0xFFFFFF80, other);
        ASSERT_EQ(batch.commands.size(), 3u) << c.what;
        EXPECT_EQ(batch.firstShownCommand(), c.firstShown) << c.what;
    }
    // A later picture over the whole frame hides an earlier one too; nothing to hide in an
    // empty batch.
    UiRenderer batch;
    batch.beginFrame(640, 480);
    EXPECT_EQ(batch.firstShownCommand(), 0u);
    batch.addQuad(0, 0, 640, 480, 0, 0, 1, 1, 0xFFFFFFFF, picture, true);
    batch.addQuad(0, 0, 640, 480, 0, 0, 1, 1, 0xFFFFFFFF, other, true);
    EXPECT_EQ(batch.firstShownCommand(), 1u);
}

TEST_F(GfxTest, PresentIsPacedToTheDisplay) {
    // The software back end does not wait for the display; present sleeps out the interval
    // instead, so ten frames take at least nine intervals.
    gfx.renderer.beginFrame(640, 480);
    gfx.present();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) {
        gfx.flush();
        gfx.present();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 9 * gfx.refreshInterval * 0.9);
}

}  // namespace
}  // namespace launcher
