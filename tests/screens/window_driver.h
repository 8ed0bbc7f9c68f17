// Drives a real launcher window on a virtual display: input frames are put together here
// (pointer in GUI units, presses, keys, typed text) and run through LauncherApp::frame, the
// texts each frame drew are kept through the toolkit's text record, and screenshots are saved.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/launcher_app.h"
#include "base/files.h"
#include "gfx/gfx.h"
#include "platform/names.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

namespace launcher::testing {

class LauncherWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(display.ok()) << "Xvfb did not start"; }
    void TearDown() override {
        app.reset();
        if (HasFailure()) std::printf("screenshots kept in %s\n", toUtf8(shots()).c_str());
    }

    // Installs the sample game as `version` (the folder name decides its channel).
    void installSample(const std::string& version) {
        const std::filesystem::path folder = dir / "data" / "versions" / version;
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(SAMPLE_GAME_PATH, folder / platform::gameProgramName());
    }

    // The sample game installed as 1.2.0 and the launcher opened offline, its profile starting the
    // game with `args` and keeping the window while it plays.
    void openOfflineToPlay(const std::string& args) {
        installSample("1.2.0");
        openOffline();
        Profile& profile = app->profiles.currentProfile();
        profile.visibility = LauncherVisibility::keep;
        profile.args = args;
    }

    // Installs as `version` a game that writes nothing and ends with exit code 3.
    void installSilentCrash(const std::string& version) {
        const std::filesystem::path folder = dir / "data" / "versions" / version;
        std::filesystem::create_directories(folder);
        const std::filesystem::path program = folder / platform::gameProgramName();
        std::ofstream(program) << "#!/bin/sh\nexit 3\n";
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    }

    // Plays the game installed by installSilentCrash (the selected profile's version) and waits
    // for the crash report.
    void crashTheGame() {
        app->scanInstalledVersions();
        Profile& profile = app->profiles.currentProfile();
        profile.visibility = LauncherVisibility::keep;
        app->playSelected();
        ASSERT_TRUE(framesUntil([&] { return app->play.view().game.crashReport.crashed; }));
    }

    // Adds a profile with this name and default settings.
    void addProfile(const std::string& name) {
        Profile profile;
        profile.name = name;
        app->profiles.addProfile(profile);
    }

    // Opens the launcher window (software renderer) at this size and GUI scale.
    void open(LauncherOptions options, int width = 1100, int height = 680, int scale = 2) {
        options.dataDir = dir / "data";
        options.width = width;
        options.height = height;
        options.guiScaleRequest = scale;
        options.renderer = "software";
        app = std::make_unique<LauncherApp>(std::move(options));
        app->ui.textRecord = &texts;
        ASSERT_TRUE(app->start().ok);
        frame();
    }
    void openOffline(int width = 1100, int height = 680, int scale = 2) {
        LauncherOptions options;
        options.offline = true;
        open(std::move(options), width, height, scale);
    }

    // One frame with the input as set up by the caller.
    void frame() {
        app->frame(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    void moveTo(float x, float y) {
        app->input.mouseX = x * static_cast<float>(app->ui.guiScale);
        app->input.mouseY = y * static_cast<float>(app->ui.guiScale);
    }
    // A click: a frame with the button going down, then one with it going up.
    void clickAt(float x, float y) {
        moveTo(x, y);
        frame();
        app->input.mouseDown = true;
        app->input.mousePressed = true;
        app->input.clicks = 1;
        frame();
        app->input.mouseDown = false;
        app->input.mouseReleased = true;
        frame();
    }
    // Clicks the middle of the first text drawn exactly so in the last frame.
    void click(const std::string& text) {
        const DrawnText* t = find(text);
        ASSERT_NE(t, nullptr) << "no text \"" << text << "\" on screen";
        clickAt(t->x + t->w / 2, t->y + t->h / 2);
    }
    // Clicks a navigation item of the sidebar.
    void nav(const std::string& item) {
        const DrawnText* t = findIn(item, {0, 0, 112, app->ui.height});
        ASSERT_NE(t, nullptr) << "no navigation item \"" << item << "\"";
        clickAt(t->x + t->w / 2, t->y + t->h / 2);
    }
    void press(std::uint16_t key, bool shift = false) {
        app->input.keys = key;
        app->input.shift = shift;
        frame();
    }
    void escape() {
        app->appKeys.escapePressed = true;
        frame();
    }
    void tab(bool shift = false) {
        app->appKeys.tabPressed = true;
        app->input.shift = shift;
        frame();
        app->input.shift = false;
    }
    void type(const std::string& text) {
        app->input.text = text;
        frame();
    }
    // Changes the profile editor's form as its fields do: the changed form goes back to the
    // application as the editor's request.
    void editForm(const std::function<void(ProfileForm&)>& change) {
        ProfileForm form = app->profileForm();
        change(form);
        ScreenRequests edit;
        edit.editedForm = std::move(form);
        app->applyRequests(edit);
    }
    // Runs frames until `done` holds or `seconds` pass.
    bool framesUntil(const std::function<bool()>& done, double seconds = 90) {
        const auto end = std::chrono::steady_clock::now() +
                         std::chrono::milliseconds(static_cast<long>(seconds * 1000));
        while (std::chrono::steady_clock::now() < end) {
            frame();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    const DrawnText* find(const std::string& text) const {
        for (const DrawnText& t : texts)
            if (t.text == text) return &t;
        return nullptr;
    }
    // The first text drawn exactly so whose top left corner lies in `area`.
    const DrawnText* findIn(const std::string& text, const Rect& area) const {
        for (const DrawnText& t : texts) {
            if (t.text == text && t.x >= area.x && t.x < area.x + area.w && t.y >= area.y &&
                t.y < area.y + area.h)
                return &t;
        }
        return nullptr;
    }
    bool shows(const std::string& text) const { return find(text) != nullptr; }
    bool logHas(const std::string& text) const {
        return app->log.allText().find(text) != std::string::npos;
    }

    // Saves the window as NAME.png in the test's screenshot folder (kept on failure).
    void screenshot(const std::string& name) {
        std::filesystem::create_directories(shots());
        std::string error;
        EXPECT_TRUE(app->gfx->saveScreenshot(shots() / (name + ".png"), error)) << error;
    }
    std::filesystem::path shots() const {
        return std::filesystem::path(BRICKWALD_BINARY_DIR) / "screenshots" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    VirtualDisplay display;
    TempDir dir;
    std::vector<DrawnText> texts;
    std::unique_ptr<LauncherApp> app;
};

}  // namespace launcher::testing
