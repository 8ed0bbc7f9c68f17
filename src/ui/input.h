// The input record the toolkit reads each frame, filled from SDL events between frames.
#pragma once

#include <cstdint>
#include <string>

union SDL_Event;

namespace launcher {

// Bits of InputState::keys.
enum InputKey : std::uint16_t {
    keyBackspace = 1,
    keyDelete = 2,
    keyLeft = 4,
    keyRight = 8,
    keyHome = 16,
    keyEnd = 32,
    keyEnter = 64,
    keyUp = 128,
    keyDown = 256,
    keySpace = 512,
    // Set by the UI context, not by events: Enter or Space went to the focused widget.
    keyActivate = 1024,
};

// Bits of InputState::pad: a game controller's presses. Its A is Enter and its B is Escape.
enum PadKey : std::uint8_t {
    padUp = 1,
    padDown = 2,
    padLeft = 4,
    padRight = 8,
    padPreviousPage = 16,  // left shoulder
    padNextPage = 32,      // right shoulder
    padPlay = 64,          // Start
};

struct InputState {
    float mouseX = -1;  // pointer in pixels; (-1, -1) after it left the window
    float mouseY = -1;
    bool mouseDown = false;      // left button held
    bool mousePressed = false;   // left button went down during this frame
    bool mouseReleased = false;  // left button went up during this frame
    std::int32_t clicks = 0;     // click count of the last press (1 single, 2 double)
    float wheel = 0;             // vertical wheel movement, positive away from the user
    std::string text;            // UTF-8 typed this frame, plus pasted text
    std::uint16_t keys = 0;      // InputKey bits
    bool shift = false;          // a Shift key was held at the last key press
    std::uint8_t pad = 0;        // PadKey bits pressed this frame
    bool padUsed = false;        // a pad's button was pressed or its stick pushed this frame
    // Where the left stick points (-1, 0, 1 on each axis): a push past the threshold moves the
    // focus once, and the stick must come back towards the middle before it moves it again.
    std::int8_t stickX = 0;
    std::int8_t stickY = 0;
};

// Keys the application handles itself rather than the toolkit.
struct AppKeys {
    bool tabPressed = false;
    bool escapePressed = false;
};

// Applies one SDL event to the record. pixelDensity converts window coordinates to pixels.
// Ctrl+V (Cmd+V) pastes the clipboard up to its first CR or LF. A game controller's buttons and
// left stick become pad bits; its A is Enter and its B is Escape.
void applyInputEvent(InputState& input, AppKeys& appKeys, const SDL_Event& event,
                     float pixelDensity);

// Clears the per-frame fields after a frame; the pointer position, mouseDown and the stick
// persist.
void clearFrameInput(InputState& input);

}  // namespace launcher
