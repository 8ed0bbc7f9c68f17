// Translating SDL events into the toolkit's input record.
#include <SDL.h>
#include <gtest/gtest.h>

#include "ui/input.h"

namespace launcher {
namespace {

SDL_Event keyDown(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

TEST(Input, PointerButtonsAndWheel) {
    InputState input;
    AppKeys app;
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 100;
    e.motion.y = 50;
    applyInputEvent(input, app, e, 2);
    EXPECT_EQ(input.mouseX, 200);
    EXPECT_EQ(input.mouseY, 100);

    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    applyInputEvent(input, app, e, 2);
    EXPECT_FALSE(input.mousePressed);  // left button only
    e.button.button = SDL_BUTTON_LEFT;
    e.button.clicks = 2;
    e.button.x = 10;
    e.button.y = 20;
    applyInputEvent(input, app, e, 2);
    EXPECT_TRUE(input.mousePressed);
    EXPECT_TRUE(input.mouseDown);
    EXPECT_EQ(input.clicks, 2);
    EXPECT_EQ(input.mouseX, 20);

    e = SDL_Event{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.preciseY = 1.5f;
    applyInputEvent(input, app, e, 2);
    e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    e.wheel.preciseY = 0.5f;
    applyInputEvent(input, app, e, 2);
    EXPECT_EQ(input.wheel, 1.0f);

    e = SDL_Event{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_LEAVE;
    applyInputEvent(input, app, e, 2);
    EXPECT_EQ(input.mouseX, -1);
    EXPECT_EQ(input.mouseY, -1);

    // After the frame: per-frame fields cleared, position and the held button kept.
    clearFrameInput(input);
    EXPECT_FALSE(input.mousePressed);
    EXPECT_TRUE(input.mouseDown);
    EXPECT_EQ(input.wheel, 0);
    EXPECT_EQ(input.mouseX, -1);
}

TEST(Input, KeysTextAndAppFlags) {
    InputState input;
    AppKeys app;
    applyInputEvent(input, app, keyDown(SDLK_BACKSPACE), 1);
    applyInputEvent(input, app, keyDown(SDLK_END), 1);
    applyInputEvent(input, app, keyDown(SDLK_KP_ENTER), 1);
    EXPECT_EQ(input.keys, keyBackspace | keyEnd | keyEnter);
    EXPECT_FALSE(input.shift);
    applyInputEvent(input, app, keyDown(SDLK_TAB, KMOD_LSHIFT), 1);
    EXPECT_TRUE(app.tabPressed);
    EXPECT_TRUE(input.shift);
    EXPECT_FALSE(app.escapePressed);
    applyInputEvent(input, app, keyDown(SDLK_ESCAPE), 1);
    EXPECT_TRUE(app.escapePressed);
    EXPECT_FALSE(input.shift);  // as at the last key press

    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, "h\xC3\xA9", sizeof(e.text.text));
    applyInputEvent(input, app, e, 1);
    applyInputEvent(input, app, e, 1);
    EXPECT_EQ(input.text, "h\xC3\xA9h\xC3\xA9");
    clearFrameInput(input);
    EXPECT_EQ(input.keys, 0);
    EXPECT_TRUE(input.text.empty());
}

}  // namespace
}  // namespace launcher
