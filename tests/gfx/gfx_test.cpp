// Renderer set-up on a virtual display: back-end names, size, screenshots and frame pacing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "gfx/overlay.h"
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

TEST_F(GfxTest, OverlaysBlendLikeTheirTextures) {
    // An overlay blended by the CPU onto the window against its RGBA texture drawn 1:1 by the
    // back end, over a varied opaque picture and under a quad drawn after it: blended with white
    // (every alpha from 0 to 255 in each row), and tinted black at several alphas; placed inside,
    // across the left edge, and across the right and bottom edges.
    if (!overlayTargetFits(gfx.softwareFormat)) {
        GTEST_SKIP() << "the window's pixels are not 32-bit XRGB here: frames draw textures";
    }
    constexpr int kW = 259, kH = 256;  // not a multiple of 4: the last pixels of a row one by one
    std::vector<std::uint8_t> rgba(kW * kH * 4);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            std::uint8_t* p = &rgba[(y * kW + x) * 4];
            p[0] = static_cast<std::uint8_t>(y);
            p[1] = static_cast<std::uint8_t>(y * 7 + x);
            p[2] = static_cast<std::uint8_t>(255 - y);
            p[3] = static_cast<std::uint8_t>(x);
        }
    }
    std::vector<std::uint8_t> below(640 * 480 * 4);
    for (std::size_t i = 0; i < below.size(); ++i)
        below[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>((i * 97 + i / 2560 * 31) % 256);
    const std::uint8_t white[4] = {255, 255, 255, 255};
    gfx.atlasTexture = createTexture(gfx, 1, 1, white, false);
    Texture picture = createTexture(gfx, 640, 480, below, false);
    Texture texture = createTexture(gfx, kW, kH, rgba, false);
    ASSERT_TRUE(picture.valid());
    ASSERT_TRUE(texture.valid());
    const Texture* quadTexture = &texture;  // what the quad in place of the overlay draws
    const auto drawn = [&](int x, int y, std::uint32_t colour, const Overlay* overlay) {
        gfx.renderer.beginFrame(640, 480);
        gfx.renderer.addQuad(0, 0, 640, 480, 0, 0, 1, 1, 0xFFFFFFFF, picture.handle);
        if (overlay != nullptr) {
            gfx.renderer.addOverlay(*overlay, x, y);
        } else {
            gfx.renderer.addQuad(static_cast<float>(x), static_cast<float>(y), kW, kH, 0, 0, 1, 1,
                                 colour, quadTexture->handle);
        }
        gfx.renderer.addQuad(static_cast<float>(x) + 20, static_cast<float>(y) + 20, 30, 30, 0, 0,
                             1, 1, 0x20C0F080);
        gfx.flush();
        return gfx.readPixels();
    };
    std::vector<std::uint32_t> pixels(kW * kH);
    std::memcpy(pixels.data(), rgba.data(), rgba.size());
    const Overlay blend = makeBlendOverlay(kW, kH, pixels);
    ASSERT_TRUE(blend.valid());
    // 0: blended with white; else tinted black at that alpha.
    for (const std::uint8_t darken : {0, 0xA0, 0xC0, 0xFF, 0x01}) {
        const Overlay tinted = makeDarkenOverlay(kW, kH, rgba, darken);
        const Overlay& overlay = darken == 0 ? blend : tinted;
        const std::uint32_t colour = darken == 0 ? 0xFFFFFFFF : std::uint32_t{darken};
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{-3, 100}, std::pair{500, 300}}) {
            const Image before = drawn(x, y, colour, nullptr);
            const Image now = drawn(x, y, colour, &overlay);
            ASSERT_EQ(before.width, 640);
            EXPECT_TRUE(before.pixels == now.pixels)
                << "darken " << int{darken} << " at " << x << ", " << y;
        }
    }
    // A black picture blended with white keeps only its alpha, with the same pixels.
    std::vector<std::uint8_t> black(rgba.size(), 0);
    for (std::size_t i = 3; i < black.size(); i += 4)
        black[i] = rgba[i];
    Texture blackTexture = createTexture(gfx, kW, kH, black, false);
    ASSERT_TRUE(blackTexture.valid());
    quadTexture = &blackTexture;
    std::memcpy(pixels.data(), black.data(), black.size());
    const Overlay shade = makeBlendOverlay(kW, kH, pixels);
    EXPECT_EQ(shade.kind, Overlay::Kind::shade);
    EXPECT_TRUE(shade.pixels.empty());
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{-3, 100}, std::pair{500, 300}}) {
        const Image before = drawn(x, y, 0xFFFFFFFF, nullptr);
        const Image now = drawn(x, y, 0xFFFFFFFF, &shade);
        EXPECT_TRUE(before.pixels == now.pixels) << "black at " << x << ", " << y;
    }
    destroyTexture(blackTexture);
    EXPECT_FALSE(makeBlendOverlay(kW, kH, std::vector<std::uint32_t>(10)).valid());
    EXPECT_FALSE(makeDarkenOverlay(0, kH, rgba, 0xA0).valid());
    destroyTexture(texture);
    destroyTexture(picture);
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

// 640 x 480 opaque RGBA pixels of varied colours.
std::vector<std::uint8_t> variedOpaquePicture() {
    std::vector<std::uint8_t> pixels(640 * 480 * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>((i * 89 + i / 2560 * 37) % 256);
    return pixels;
}

// How many bytes of two 640 x 480 frames differ (all of them when one is missing).
std::size_t differingBytes(const Image& a, const Image& b) {
    if (a.width != 640 || b.width != 640 || a.pixels.size() != b.pixels.size())
        return ~std::size_t{0};
    std::size_t differ = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        differ += a.pixels[i] != b.pixels[i] ? 1 : 0;
    return differ;
}

TEST_F(GfxTest, SolidQuadsFilledByTheCpuMatchSdlsFills) {
    // The atlas's solid-colour quads filled on the window's pixels against SDL's own fills of
    // the same quads: every alpha over a varied picture, with and without a scissor, at
    // fractional positions and sizes under a pixel, across the frame's edges, between textured
    // quads that must stay in their order.
    if (!overlayTargetFits(gfx.softwareFormat)) {
        GTEST_SKIP() << "the window's pixels are not 32-bit XRGB here: SDL fills every quad";
    }
    const std::vector<std::uint8_t> below = variedOpaquePicture();
    // A 4 x 4 atlas: white in the middle texels, a colour in the corner one.
    std::vector<std::uint8_t> atlas(4 * 4 * 4, 255);
    atlas[0] = 200;
    atlas[1] = 30;
    atlas[3] = 128;
    gfx.atlasTexture = createTexture(gfx, 4, 4, atlas, false);
    Texture picture = createTexture(gfx, 640, 480, below, false);
    ASSERT_TRUE(picture.valid());
    constexpr float kWhite = 1.5f / 4;  // the middle of texel (1, 1)
    const auto drawn = [&](bool onCpu) {
        gfx.renderer.blendsOnCpu = onCpu;
        gfx.renderer.beginFrame(640, 480);
        gfx.renderer.addQuad(0, 0, 640, 480, 0, 0, 1, 1, 0xFFFFFFFF, picture.handle);
        for (int a = 1; a < 256; ++a) {
            const auto colour = static_cast<std::uint32_t>((a * 37) % 256) << 24 |
                                static_cast<std::uint32_t>(255 - a) << 16 |
                                static_cast<std::uint32_t>((a * 11) % 256) << 8 |
                                static_cast<std::uint32_t>(a);
            const float x = static_cast<float>((a * 23) % 600) - 10;
            const float y = static_cast<float>((a * 17) % 460) - 5;
            gfx.renderer.scissor = a % 3 == 0 ? PixelRect{100, 80, 300, 200} : PixelRect{};
            gfx.renderer.addQuad(x, y, 37, 23, kWhite, kWhite, kWhite, kWhite, colour);
            // The corner texel stretched: drawn by SDL between the fills.
            gfx.renderer.addQuad(x + 5, y + 5, 9, 9, 0, 0, 0.25f, 0.25f, 0xFFFFFF80);
            gfx.renderer.addQuad(x + 0.5f, y + 30.7f, 0.4f, 11.2f, kWhite, kWhite, kWhite, kWhite,
                                 colour | 0xFF);
        }
        gfx.renderer.scissor = PixelRect{};
        gfx.renderer.addQuad(630, 470, 40, 40, kWhite, kWhite, kWhite, kWhite, 0x10E0F0C0);
        gfx.flush();
        return gfx.readPixels();
    };
    EXPECT_EQ(differingBytes(drawn(false), drawn(true)), 0u);
    gfx.renderer.blendsOnCpu = true;
    destroyTexture(picture);
}

TEST_F(GfxTest, PicturesAtPartAlphaBlendedByTheCpuMatchSdlsBlit) {
    // An opaque picture in its blended form, stretched and drawn at every eighth alpha over
    // another picture, at several sizes and places inside the window, against SDL drawing the
    // same quads; a quad reaching out of the window is left to SDL.
    if (!overlayTargetFits(gfx.softwareFormat)) {
        GTEST_SKIP() << "the window's pixels are not 32-bit XRGB here: SDL blends every picture";
    }
    constexpr int kW = 97, kH = 61;
    std::vector<std::uint8_t> rgba(kW * kH * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>((i * 53 + i / 388 * 29) % 256);
    const std::vector<std::uint8_t> below = variedOpaquePicture();
    const std::uint8_t white[4] = {255, 255, 255, 255};
    gfx.atlasTexture = createTexture(gfx, 1, 1, white, false);
    Texture back = createTexture(gfx, 640, 480, below, false);
    Texture picture = createPictureTexture(gfx, kW, kH, rgba);
    ASSERT_TRUE(back.valid());
    ASSERT_TRUE(picture.opaque);
    ASSERT_TRUE(setPictureOpaque(gfx, picture, false));  // RGBA, as a cross-fade draws it
    const auto drawn = [&](bool onCpu) {
        gfx.renderer.blendsOnCpu = onCpu;
        gfx.renderer.beginFrame(640, 480);
        gfx.renderer.addQuad(0, 0, 640, 480, 0, 0, 1, 1, 0xFFFFFFFF, back.handle);
        int place = 0;
        for (int a = 7; a < 255; a += 8, ++place) {
            const float x = static_cast<float>((place * 71) % 400) + 0.6f;
            const float y = static_cast<float>((place * 43) % 300);
            const float w = 120.0f + static_cast<float>(place * 13 % 90);
            const float h = 70.0f + static_cast<float>(place * 7 % 60);
            gfx.renderer.addQuad(x, y, w, h, 0.05f, 0.1f, 0.93f, 0.97f,
                                 0xFFFFFF00 | static_cast<std::uint32_t>(a), picture.handle);
        }
        gfx.renderer.addQuad(600, 400, 100, 100, 0, 0, 1, 1, 0xFFFFFF80, picture.handle);
        gfx.flush();
        return gfx.readPixels();
    };
    EXPECT_EQ(differingBytes(drawn(false), drawn(true)), 0u);
    gfx.renderer.blendsOnCpu = true;
    destroyTexture(picture);
    destroyTexture(back);
}

TEST_F(GfxTest, OpaquePicturesStretchedInPlaceByTheCpuMatchSdlsStretch) {
    // An opaque picture in the window's format drawn in place (as the backdrop's picture is),
    // larger and smaller than its texels, from parts of it, at fractional places, against SDL
    // drawing the same quads; one under a scissor and one reaching out of the window are left
    // to SDL.
    if (!overlayTargetFits(gfx.softwareFormat)) {
        GTEST_SKIP() << "the window's pixels are not 32-bit XRGB here: SDL draws every picture";
    }
    const std::vector<std::uint8_t> rgba = variedOpaquePicture();
    const std::uint8_t white[4] = {255, 255, 255, 255};
    gfx.atlasTexture = createTexture(gfx, 1, 1, white, false);
    Texture picture = createPictureTexture(gfx, 640, 480, rgba);
    ASSERT_TRUE(picture.opaque);
    struct Quad {
        float x, y, w, h, u0, v0, u1, v1;
    };
    const Quad quads[] = {
        {0, 0, 640, 480, 0.029f, 0.031f, 0.951f, 0.949f},  // the backdrop's: a part, stretched
        {10.6f, 20.2f, 300, 200, 0, 0, 1, 1},              // smaller
        {100, 50, 500, 400, 0.2f, 0.1f, 0.4f, 0.3f},       // a small part, larger
        {3, 7, 637, 101, 0.5f, 0, 1, 0.9f},                // odd sizes
        {600, 400, 100, 100, 0, 0, 1, 1},                  // out of the window: SDL's
    };
    const auto drawn = [&](bool onCpu) {
        gfx.renderer.blendsOnCpu = onCpu;
        gfx.renderer.beginFrame(640, 480);
        for (const Quad& q : quads) {
            gfx.renderer.addQuad(q.x, q.y, q.w, q.h, q.u0, q.v0, q.u1, q.v1, 0xFFFFFFFF,
                                 picture.handle, true);
        }
        gfx.renderer.scissor = PixelRect{50, 60, 200, 100};
        gfx.renderer.addQuad(20, 30, 400, 300, 0, 0, 1, 1, 0xFFFFFFFF, picture.handle, true);
        gfx.renderer.scissor = PixelRect{};
        gfx.flush();
        return gfx.readPixels();
    };
    EXPECT_EQ(differingBytes(drawn(false), drawn(true)), 0u);
    gfx.renderer.blendsOnCpu = true;
    destroyTexture(picture);
}

TEST_F(GfxTest, PictureInTheWindowsWordsMakesTheSameTextureAsFromRgba) {
    // The words convertOpaqueToXrgb made are copied as they are; they must be the bytes SDL's
    // conversion of the RGBA pixels gives, the padding byte too. A picture that is not opaque
    // has no words and is made from its RGBA pixels as before.
    if (!copiesXrgbPictures(gfx)) GTEST_SKIP() << "the window's pixels are not XRGB here";
    const std::vector<std::uint8_t> rgba = variedOpaquePicture();
    Image words{640, 480, rgba};
    ASSERT_TRUE(convertOpaqueToXrgb(words));
    Texture fromRgba = createPictureTexture(gfx, 640, 480, rgba);
    Texture fromWords =
        createPictureTexture(gfx, 640, 480, words.pixels, PictureLayout::opaqueXrgb);
    ASSERT_TRUE(fromRgba.opaque);
    ASSERT_TRUE(fromWords.opaque);
    const auto bytesOf = [](const Texture& texture) {
        void* pixels = nullptr;
        int pitch = 0;
        std::vector<std::uint8_t> bytes;
        if (SDL_LockTexture(texture.handle, nullptr, &pixels, &pitch) != 0) return bytes;
        for (int y = 0; y < texture.height; ++y) {
            const auto* row = static_cast<const std::uint8_t*>(pixels) + std::ptrdiff_t(y) * pitch;
            bytes.insert(bytes.end(), row, row + texture.width * 4);
        }
        SDL_UnlockTexture(texture.handle);
        return bytes;
    };
    const std::vector<std::uint8_t> want = bytesOf(fromRgba);
    ASSERT_EQ(want.size(), rgba.size());
    EXPECT_TRUE(bytesOf(fromWords) == want);
    // Both switch to their blended form with the same pixels.
    ASSERT_TRUE(setPictureOpaque(gfx, fromRgba, false));
    ASSERT_TRUE(setPictureOpaque(gfx, fromWords, false));
    EXPECT_TRUE(bytesOf(fromWords) == bytesOf(fromRgba));
    destroyTexture(fromRgba);
    destroyTexture(fromWords);
}

TEST(BlendRgbaRow, EveryAlphaOfPixelAndDrawAsSdlsBlit) {
    // The four-at-a-time blend against SDL's per-pixel formula, over pixels of every alpha.
    std::vector<std::uint32_t> source(259);
    std::vector<std::uint32_t> below(259);
    for (std::size_t i = 0; i < source.size(); ++i) {
        const auto v = static_cast<std::uint32_t>(i);
        source[i] =
            (v % 256) << 24 | ((v * 7) % 256) << 16 | ((v * 13) % 256) << 8 | (v * 29) % 256;
        below[i] = 0xAA000000u | ((v * 31) % 256) << 16 | ((v * 3) % 256) << 8 | (255 - v % 256);
    }
    for (const std::uint8_t alpha : {0, 1, 77, 128, 254, 255}) {
        std::vector<std::uint32_t> got = below;
        blendRgbaRow(source.data(), got.data(), static_cast<int>(got.size()), alpha);
        for (std::size_t i = 0; i < got.size(); ++i) {
            std::uint8_t s[4];
            std::memcpy(s, &source[i], 4);
            const std::uint32_t a = s[3] * std::uint32_t{alpha} / 255;
            std::uint32_t c[3] = {s[0], s[1], s[2]};  // R, G, B
            if (a < 255) {
                for (std::uint32_t& x : c)
                    x = x * a / 255;
            }
            const std::uint32_t d = below[i];
            const std::uint32_t want = (c[0] + ((d >> 16) & 0xFF) * (255 - a) / 255) << 16 |
                                       (c[1] + ((d >> 8) & 0xFF) * (255 - a) / 255) << 8 |
                                       (c[2] + (d & 0xFF) * (255 - a) / 255);
            ASSERT_EQ(got[i], want) << "pixel " << i << " at alpha " << int{alpha};
        }
    }
}

TEST(StretchLinear, MatchesSdlsBilinearStretchToTheByte) {
    // Against SDL_SoftStretchLinear itself on varied pixels: pictures larger and smaller than
    // where they go, parts of a picture, odd sizes, held edges; stored, and blended at part alpha
    // as SDL's blit of the stretched pixels does.
    struct Case {
        int srcW, srcH;
        SDL_Rect part;  // w = 0: the whole picture
        int dstW, dstH;
    };
    const Case cases[] = {
        {1280, 720, {37, 21, 1181, 661}, 1100, 680},
        {64, 64, {}, 1100, 680},
        {97, 61, {}, 640, 480},
        {300, 200, {}, 150, 90},
        {2, 2, {}, 7, 5},
        {5, 3, {}, 5, 9},
        {11, 1, {}, 23, 4},
        {640, 480, {1, 1, 637, 477}, 641, 479},
    };
    StretchScratch row;
    for (const Case& c : cases) {
        std::vector<std::uint32_t> source(static_cast<std::size_t>(c.srcW) * c.srcH);
        for (std::size_t i = 0; i < source.size(); ++i)
            source[i] = static_cast<std::uint32_t>(i * 2654435761u ^ (i >> 3) * 40503u);
        const SDL_Rect part = c.part.w > 0 ? c.part : SDL_Rect{0, 0, c.srcW, c.srcH};
        SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(source.data(), c.srcW, c.srcH, 32,
                                                               c.srcW * 4, SDL_PIXELFORMAT_RGBA32);
        std::vector<std::uint32_t> bySdl(static_cast<std::size_t>(c.dstW) * c.dstH);
        SDL_Surface* to = SDL_CreateRGBSurfaceWithFormatFrom(bySdl.data(), c.dstW, c.dstH, 32,
                                                             c.dstW * 4, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(from, nullptr);
        ASSERT_NE(to, nullptr);
        SDL_Rect sdlPart = part;
        ASSERT_EQ(SDL_SoftStretchLinear(from, &sdlPart, to, nullptr), 0) << SDL_GetError();
        SDL_FreeSurface(to);
        SDL_FreeSurface(from);
        const std::uint32_t* first = source.data() + part.y * c.srcW + part.x;
        std::vector<std::uint32_t> ours(bySdl.size(), 0);
        stretchLinear(first, part.w, part.h, c.srcW * 4, ours.data(), c.dstW, c.dstH, c.dstW * 4,
                      row);
        EXPECT_TRUE(ours == bySdl)
            << c.srcW << " x " << c.srcH << " to " << c.dstW << " x " << c.dstH;
        // Blended at part alpha onto XRGB pixels.
        std::vector<std::uint32_t> below(bySdl.size());
        for (std::size_t i = 0; i < below.size(); ++i)
            below[i] = static_cast<std::uint32_t>(i * 40503u) & 0x00FFFFFFu;
        std::vector<std::uint32_t> want = below;
        for (int y = 0; y < c.dstH; ++y) {
            blendRgbaRow(bySdl.data() + std::size_t(y) * c.dstW,
                         want.data() + std::size_t(y) * c.dstW, c.dstW, 0x5C);
        }
        std::vector<std::uint32_t> got = below;
        stretchLinear(first, part.w, part.h, c.srcW * 4, got.data(), c.dstW, c.dstH, c.dstW * 4,
                      row, 0x5C);
        EXPECT_TRUE(got == want) << "blended, " << c.srcW << " x " << c.srcH;
    }
}

}  // namespace
}  // namespace launcher
