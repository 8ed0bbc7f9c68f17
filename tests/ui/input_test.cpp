// Translating SDL events into the toolkit's input record.
#include <SDL.h>
#include <gtest/gtest.h>

#include <iterator>

#include "ui/input.h"

namespace launcher {
namespace {

// Hand-built SDL events go through applyInputEvent one at a time, and the tests check what each
// leaves in InputState, the widgets' input, and in AppKeys, the flags for Tab and Escape. Keys,
// text, wheel and pad moves gather over a frame until clearFrameInput drops them, while the
// pointer position and held states last longer. The last argument multiplies mouse coordinates, so
// tests without the mouse pass 1.
SDL_Event keyDown(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event padButton(Uint8 button) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.button = button;
    e.cbutton.state = SDL_PRESSED;
    return e;
}

// SDL's vertical axis grows downwards, so a positive value on LEFTY means down.
SDL_Event stick(Uint8 axis, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = axis;
    e.caxis.value = value;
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

    // SDL_Event is a union, so it is zeroed before it changes type. Otherwise bytes of the motion
    // event would be read as button fields.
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
    // The press brings its own position, 10 * 2 = 20, so a click lands correctly without a motion
    // event before it.
    EXPECT_EQ(input.mouseX, 20);

    e = SDL_Event{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.preciseY = 1.5f;
    applyInputEvent(input, app, e, 2);
    e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    e.wheel.preciseY = 0.5f;
    applyInputEvent(input, app, e, 2);
    // Wheel steps add up within a frame and a flipped wheel counts the other way: 1.5 - 0.5 = 1.0.
    EXPECT_EQ(input.wheel, 1.0f);

    e = SDL_Event{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_LEAVE;
    applyInputEvent(input, app, e, 2);
    // Leaving the window sets -1 as it is, without the factor of 2, so the value can stand for no
    // pointer.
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
    // Presses within one frame collect as bits, so none replaces another, and the keypad's Enter
    // sets the same bit as the main one.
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
    // Only the InputState is passed here, so the flags in AppKeys stay set until something else
    // resets them.
    clearFrameInput(input);
    EXPECT_EQ(input.keys, 0);
    EXPECT_TRUE(input.text.empty());
}

TEST(Input, PadButtons) {
    struct Case {
        Uint8 button;
        std::uint16_t keys;
        std::uint8_t pad;
        bool escape;
    };
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_A, keyEnter, 0, false},
        {SDL_CONTROLLER_BUTTON_B, 0, 0, true},
        {SDL_CONTROLLER_BUTTON_START, 0, padPlay, false},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0, padPreviousPage, false},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0, padNextPage, false},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, 0, padUp, false},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0, padDown, false},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0, padLeft, false},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0, padRight, false},
        {SDL_CONTROLLER_BUTTON_GUIDE, 0, 0, false},  // the system's own button: nothing
    };
    for (const Case& c : cases) {
        // Both records are new for each button, because bits left from the case before would add
        // to the mask.
        InputState input;
        AppKeys app;
        applyInputEvent(input, app, padButton(c.button), 1);
        EXPECT_EQ(input.keys, c.keys) << int{c.button};
        EXPECT_EQ(input.pad, c.pad) << int{c.button};
        EXPECT_EQ(app.escapePressed, c.escape) << int{c.button};
        // This holds for the guide button too: it triggers no action but still marks the pad as
        // used.
        EXPECT_TRUE(input.padUsed) << int{c.button};
        EXPECT_TRUE(input.text.empty());
    }
    InputState input;
    AppKeys app;
    applyInputEvent(input, app, keyDown(SDLK_SPACE), 1);
    EXPECT_EQ(input.keys, keySpace);
    EXPECT_FALSE(input.padUsed);
}

TEST(Input, StickMovesOncePerPush) {
    // One record serves all steps, because whether the stick is already held must carry over from
    // event to event and survive clearFrameInput.
    InputState input;
    AppKeys app;
    struct Step {
        Uint8 axis;
        Sint16 value;
        std::uint8_t pad;  // what this event adds
    };
    // Pushing and letting go have different limits, so a stick trembling around one value does not
    // repeat its move: 15000 after 25000 is still held, and only the return to 0 allows another
    // padDown. The axes are tracked apart: LEFTY is still at -30000 when LEFTX reports padLeft,
    // and padUp does not come again.
    const Step steps[] = {
        {SDL_CONTROLLER_AXIS_LEFTY, 8000, 0},  // a small lean: nothing
        {SDL_CONTROLLER_AXIS_LEFTY, 25000, padDown},
        {SDL_CONTROLLER_AXIS_LEFTY, 32767, 0},  // held: once only
        {SDL_CONTROLLER_AXIS_LEFTY, 15000, 0},  // between rest and push: still held
        {SDL_CONTROLLER_AXIS_LEFTY, 25000, 0},
        {SDL_CONTROLLER_AXIS_LEFTY, 0, 0},  // back in the middle
        {SDL_CONTROLLER_AXIS_LEFTY, 25000, padDown},
        {SDL_CONTROLLER_AXIS_LEFTY, -30000, padUp},  // straight over to the other side
        {SDL_CONTROLLER_AXIS_LEFTX, -30000, padLeft},
        {SDL_CONTROLLER_AXIS_LEFTX, 0, 0},
        {SDL_CONTROLLER_AXIS_LEFTX, 30000, padRight},
        {SDL_CONTROLLER_AXIS_RIGHTX, 30000, 0},  // the right stick moves nothing
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        applyInputEvent(input, app, stick(steps[i].axis, steps[i].value), 1);
        EXPECT_EQ(input.pad, steps[i].pad) << "step " << i;
        // Clearing after each step leaves just the next event's bits in pad, which is what the
        // table lists.
        clearFrameInput(input);
    }
}

}  // namespace
}  // namespace launcher
