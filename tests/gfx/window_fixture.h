// A window with the software renderer on a virtual display started for the test.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <string_view>

#include "gfx/gfx.h"
#include "support/xvfb.h"

namespace launcher::testing {

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display.ok()) << "Xvfb did not start";
        // On Linux the virtual display is an X server (not a Wayland session the test may have
        // been started from); elsewhere SDL's own driver for the system is the one.
        if (std::string_view(SDL_GetPlatform()) == "Linux")
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640,
                                  480, SDL_WINDOW_SHOWN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        ASSERT_TRUE(gfx.init(window, "software"));
    }
    void TearDown() override {
        gfx.shutdown();
        if (window != nullptr) SDL_DestroyWindow(window);
        SDL_Quit();
    }

    VirtualDisplay display;
    SDL_Window* window = nullptr;
    Gfx gfx;
};

}  // namespace launcher::testing
