// The skin page in a real window on a virtual display, against the stand-in service: the
// signed-out form, a skin taken from a file dropped on the window, the arm models, the cape
// cycle, a press while a change runs, and the reset. Screenshots of the classic and slim figures
// with a cape are saved for a person to look at.
#include <SDL.h>

#include <filesystem>
#include <string>

#include "app/launcher_support.h"
#include "base/image.h"
#include "screens/window_driver.h"
#include "support/service_process.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;

// A skin with a different colour for each body part's face, so that the figures show where each
// part came from; light arms make their width easy to see.
std::string paintedSkin() {
    std::vector<std::uint8_t> rgba(64 * 64 * 4, 0);
    auto fill = [&](int x0, int y0, int w, int h, std::uint32_t colour) {
        for (int y = y0; y < y0 + h; ++y) {
            for (int x = x0; x < x0 + w; ++x) {
                std::uint8_t* p = &rgba[static_cast<std::size_t>(y * 64 + x) * 4];
                p[0] = static_cast<std::uint8_t>(colour >> 24);
                p[1] = static_cast<std::uint8_t>(colour >> 16);
                p[2] = static_cast<std::uint8_t>(colour >> 8);
                p[3] = static_cast<std::uint8_t>(colour);
            }
        }
    };
    fill(0, 0, 32, 16, 0xC08050FF);    // head
    fill(8, 8, 8, 8, 0xE0A070FF);      // face
    fill(24, 8, 8, 8, 0x603010FF);     // back of the head
    fill(16, 16, 24, 16, 0x3060C0FF);  // body
    fill(40, 16, 16, 16, 0xF0F0F0FF);  // right arm
    fill(32, 48, 16, 16, 0xF0D040FF);  // left arm
    fill(0, 16, 16, 16, 0x204080FF);   // right leg
    fill(16, 48, 16, 16, 0x40A040FF);  // left leg
    return encodePng(64, 64, rgba.data());
}

class SkinPageTest : public testing::LauncherWindowTest {
protected:
    void SetUp() override {
        LauncherWindowTest::SetUp();
        ASSERT_TRUE(service.start({"--port", "0"}));
        LauncherOptions options;
        options.apiBase = service.baseUrl();
        open(std::move(options));
    }

    void signIn() {
        ASSERT_TRUE(testing::putLogin(*app, testing::signIn(service, "Tester")));
        app->fetchSkin();
        ASSERT_TRUE(framesUntil([&] { return app->skin.view().skinKnown; }));
    }

    void drop(const fs::path& file) {
        SDL_Event event{};
        event.type = SDL_DROPFILE;
        event.drop.file = SDL_strdup(file.c_str());
        app->handleEvent(event);
        frame();  // the drop is applied with the next frame
    }

    bool idle() {
        return framesUntil([&] { return !app->skin.view().busy; });
    }

    testing::ServiceProcess service;
};

TEST_F(SkinPageTest, SignedOutThenDroppedSkinArmsCapesAndReset) {
    nav("Skin");
    EXPECT_EQ(app->nav.page, Page::skin);
    frame();
    EXPECT_TRUE(shows("How other players see you"));
    EXPECT_TRUE(shows("Log in"));
    EXPECT_FALSE(shows("Choose a Skin File..."));
    screenshot("signed-out");
    click("Log in");
    EXPECT_TRUE(app->signIn.view().overlay);
    escape();
    EXPECT_FALSE(app->signIn.view().overlay);

    signIn();
    frame();
    EXPECT_TRUE(shows("Choose a Skin File..."));
    EXPECT_TRUE(shows("Cape"));
    EXPECT_TRUE(shows("None"));

    // A skin dropped while another page shows: the skin page opens and uploads it.
    nav("News");
    const fs::path file = dir / "painted.png";
    testing::writeFile(file, paintedSkin());
    drop(file);
    EXPECT_EQ(app->nav.page, Page::skin);
    ASSERT_TRUE(idle());
    EXPECT_EQ(app->skin.view().accountSkin.id, skinIdOfPng(paintedSkin()));

    // Slim arms, then the first cape: each a change of its own.
    frame();
    click("Slim");
    ASSERT_TRUE(idle());
    EXPECT_TRUE(app->skin.view().accountSkin.slim);
    frame();
    click("None");  // the cape choice's value: none -> the first cape
    ASSERT_TRUE(idle());
    ASSERT_FALSE(app->skin.view().capes.empty());
    EXPECT_EQ(app->skin.view().wornCapeId, app->skin.view().capes[0].id);
    frame();
    EXPECT_TRUE(shows(app->skin.view().capes[0].name));
    screenshot("slim-with-cape");

    // Classic arms, answered slowly; the "Reset to Default" press while that upload runs is
    // ignored.
    ASSERT_FALSE(
        service
            .admin(
                "POST", "/admin/misbehaviour",
                {{"path", "/v1/account/skin"}, {"method", "PUT"}, {"delay_ms", 2000}, {"times", 1}})
            .is_null());
    click("Classic");
    EXPECT_TRUE(app->skin.view().busy);
    click("Reset to Default");
    ASSERT_TRUE(idle());
    EXPECT_FALSE(app->skin.view().accountSkin.slim);
    EXPECT_FALSE(logHas("Reset your skin"));
    // The second cape ("Aurora") has two frames: the back view animates it.
    frame();
    click(app->skin.view().capes[0].name);
    ASSERT_TRUE(idle());
    ASSERT_GE(app->skin.view().capes.size(), 2u);
    EXPECT_EQ(app->skin.view().wornCapeId, app->skin.view().capes[1].id);
    EXPECT_EQ(app->skin.view().previewCapeImage.frames, 2);
    frame();
    screenshot("classic-with-cape");

    click("Reset to Default");
    ASSERT_TRUE(idle());
    EXPECT_TRUE(logHas("Reset your skin to the default one"));
    EXPECT_TRUE(app->skin.view().accountSkin.id.empty());
    frame();
    screenshot("default-skin");
}

}  // namespace
}  // namespace launcher
