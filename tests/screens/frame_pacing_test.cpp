// Drawing on demand: the window's picture at a given elapsed time is the same as when every frame
// is drawn and every background picture is a texture from the start; frames are drawn for
// events and animations at once and otherwise only at the slideshow's steps; at most two
// background pictures are textures at a time.
#include <SDL.h>

#include <map>
#include <vector>

#include "window_driver.h"

namespace launcher::testing {
namespace {

// 0 s: the first frame; 5 s: a pan; 10.95 s: just before the first cross-fade; 12.3 s: in it
// (two pictures); 13.5 s: it ended; 26 s and 40.2 s: later fades; 137.6 s: the last picture
// fading back into the first, which was let go long before.
const std::vector<double> kTimes = {0, 5, 10.95, 12.3, 13.5, 26, 40.2, 137.6};
constexpr float kDt = 0.1f;

class FramePacingTest : public LauncherWindowTest {
protected:
    void openSmall() { openOffline(720, 460, 1); }

    int picturesAsTextures() const {
        int n = 0;
        for (const Texture& t : app->backgrounds.pictures)
            n += t.valid() ? 1 : 0;
        return n;
    }

    // Runs frames of kDt from the start up to each time in kTimes; the frame that reaches a
    // time (its last dt shortened to land on it) is drawn and its pixels kept.
    std::map<double, Image> picturesAt(bool onDemand) {
        std::map<double, Image> shots;
        app->pacing.onDemand = onDemand;
        double time = app->elapsed;
        int mostTextures = 0;
        for (const double target : kTimes) {
            while (time + kDt < target - 1e-9) {
                app->frame(kDt);
                time += kDt;
                mostTextures = std::max(mostTextures, picturesAsTextures());
            }
            app->pacing.captureNext = true;
            app->pacing.redraw = true;
            app->frame(static_cast<float>(target - time));
            time = target;
            EXPECT_TRUE(app->pacing.drewLastFrame);
            shots[target] = std::move(app->pacing.captured);
            mostTextures = std::max(mostTextures, picturesAsTextures());
        }
        if (onDemand) {
            EXPECT_LE(mostTextures, 2);
        }
        return shots;
    }
};

TEST_F(FramePacingTest, SamePictureAtChosenTimes) {
    // The way every frame used to be drawn: all frames, all pictures decoded at start.
    openSmall();
    app->elapsed = 0;
    loadBackgrounds(app->backgrounds, *app->gfx, true);
    ASSERT_EQ(app->backgrounds.pictures.size(), 10u);
    const std::map<double, Image> before = picturesAt(false);
    app.reset();

    openSmall();
    app->elapsed = 0;
    ASSERT_EQ(app->backgrounds.pictures.size(), 10u);
    const std::map<double, Image> now = picturesAt(true);
    for (const double time : kTimes) {
        const Image& a = before.at(time);
        const Image& b = now.at(time);
        ASSERT_GT(a.width, 0);
        EXPECT_EQ(a.width, b.width);
        EXPECT_EQ(a.height, b.height);
        EXPECT_TRUE(a.pixels == b.pixels) << "the picture differs at " << time << " s";
    }
}

TEST_F(FramePacingTest, DrawsForEventsAndAnimationsAndOtherwiseAtSteps) {
    openSmall();
    app->pacing.onDemand = true;
    // Let start-up settle, then count frames over 10 s of a pan (no cross-fade: 0.5 s to 10.5 s).
    app->elapsed = 0;
    for (int i = 0; i < 30; ++i)
        app->frame(1.0f / 60);
    const std::uint64_t start = app->pacing.framesDrawn;
    for (int i = 0; i < 600; ++i)
        app->frame(1.0f / 60);
    const std::uint64_t drawn = app->pacing.framesDrawn - start;
    EXPECT_GE(drawn, 10u);   // the slideshow still moves
    EXPECT_LE(drawn, 100u);  // at most 8 steps a second with the focus

    // An event draws the very next frame.
    app->frame(1.0f / 60);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 5;
    motion.motion.y = 5;
    app->handleEvent(motion);
    app->frame(1.0f / 60);
    EXPECT_TRUE(app->pacing.drewLastFrame);

    // Pointing at the sidebar's first entry starts a hover animation: every frame is drawn
    // until it settles, then drawing falls back to the slideshow's steps.
    const DrawnText* news = findIn("News", {0, 0, 112, app->ui.height});
    ASSERT_NE(news, nullptr);
    SDL_Event onItem{};
    onItem.type = SDL_MOUSEMOTION;
    onItem.motion.x = static_cast<Sint32>(news->x + news->w / 2);
    onItem.motion.y = static_cast<Sint32>(news->y + news->h / 2);
    app->handleEvent(onItem);
    int inARow = 0;
    for (int i = 0; i < 20; ++i) {
        app->frame(1.0f / 60);
        if (!app->pacing.drewLastFrame) break;
        ++inARow;
    }
    EXPECT_EQ(inARow, 20);
    for (int i = 0; i < 120; ++i)
        app->frame(1.0f / 60);
    const std::uint64_t settled = app->pacing.framesDrawn;
    for (int i = 0; i < 60; ++i)
        app->frame(1.0f / 60);
    EXPECT_LE(app->pacing.framesDrawn - settled, 12u);
}

}  // namespace
}  // namespace launcher::testing
