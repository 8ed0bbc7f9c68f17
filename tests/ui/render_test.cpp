// Pixel-exact pictures through the software renderer on a virtual display: a text sample and
// nine-slice sprites, compared with small reference images kept beside this test. Setting
// BRICKWALD_UPDATE_EXPECTED=1 rewrites the references instead (look at them before committing).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "gfx/window_fixture.h"
#include "support/temp_dir.h"
#include "ui/input.h"
#include "ui/ui_art.h"

namespace launcher {
namespace {

const std::filesystem::path expectedDir =
    std::filesystem::path(BRICKWALD_SOURCE_DIR) / "tests" / "ui" / "expected";

Image crop(const Image& image, int w, int h) {
    Image out;
    out.width = w;
    out.height = h;
    for (int y = 0; y < h; ++y) {
        const auto* row = &image.pixels[static_cast<std::size_t>(y) * image.width * 4];
        out.pixels.insert(out.pixels.end(), row, row + static_cast<std::size_t>(w) * 4);
    }
    return out;
}

class RenderTest : public testing::WindowFixture {
protected:
    // Draws at GUI scale 2 and returns the top-left w x h pixels.
    Image render(int w, int h, const std::function<void(Ui&)>& draw) {
        ui.requestedScale = 2;
        EXPECT_TRUE(buildUiArt(ui, gfx));
        ui.beginFrame(gfx.renderer, 640, 480, 0, InputState{});
        draw(ui);
        ui.endFrame();
        gfx.flush();
        return crop(gfx.readPixels(), w, h);
    }

    void compare(const Image& actual, const std::string& name) {
        const std::filesystem::path file = expectedDir / name;
        if (std::getenv("BRICKWALD_UPDATE_EXPECTED") != nullptr) {
            std::filesystem::create_directories(expectedDir);
            std::ofstream(file, std::ios::binary)
                << encodePng(actual.width, actual.height, actual.pixels.data());
            GTEST_SKIP() << "wrote " << file;
        }
        const std::string png = testing::readFile(file);
        const Image expected =
            decodePng({reinterpret_cast<const std::uint8_t*>(png.data()), png.size()});
        ASSERT_EQ(expected.width, actual.width) << file;
        ASSERT_EQ(expected.height, actual.height);
        int differing = 0;
        for (std::size_t i = 0; i < actual.pixels.size(); ++i) {
            differing += actual.pixels[i] != expected.pixels[i];
        }
        EXPECT_EQ(differing, 0) << name << " differs from the reference";
    }

    Ui ui;
};

TEST_F(RenderTest, TextSample) {
    const Image image = render(260, 44, [](Ui& u) {
        u.fillRect({0, 0, 130, 22}, 0x2A2E38FF);
        u.drawText(2, 2,
                   "Brickwald \xC2\xA7"
                   "cred \xC2\xA7lbold\xC2\xA7r \xE2\x86\x92 ?",
                   0xFFFFFFFF);
        u.drawText(2, 12, "gjpqy 0.5 Wi", 0xFFD66BFF, {1, false, false, TextAlign::left});
    });
    // The first glyph's ink starts exactly at the pen: 2 units = 4 pixels in, white, with its
    // shadow 2 pixels right and down in a quarter of the colour.
    const std::size_t first = (4 * 260 + 4) * 4;
    EXPECT_EQ(image.pixels[first], 255);
    compare(image, "text_sample.png");
}

TEST_F(RenderTest, NineSliceSprites) {
    const Image image = render(200, 60, [](Ui& u) {
        u.fillRect({0, 0, 100, 30}, 0x101218FF);
        u.drawSprite(spritePanel, {2, 2, 40, 24}, 0xFFFFFFFF);
        u.drawSprite(spriteButton, {46, 2, 30, 6}, 0xFFFFFFFF);  // corners shrink to 3 units
        u.drawSprite(spriteTooltip, {46, 12, 50, 14}, 0xFFFFFFC0);
    });
    compare(image, "nine_slice.png");
}

TEST_F(RenderTest, PasteTakesTheFirstLine) {
    ASSERT_EQ(SDL_SetClipboardText("first line\r\nsecond line"), 0) << SDL_GetError();
    InputState input;
    input.text = "typed ";
    AppKeys app;
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_v;
    e.key.keysym.mod = KMOD_LCTRL;
    applyInputEvent(input, app, e, 1);
    EXPECT_EQ(input.text, "typed first line");
    e.key.keysym.mod = KMOD_NONE;  // a plain "v" key press pastes nothing
    applyInputEvent(input, app, e, 1);
    EXPECT_EQ(input.text, "typed first line");
}

}  // namespace
}  // namespace launcher
