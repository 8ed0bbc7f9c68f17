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
};

// Keys the application handles itself rather than the toolkit.
struct AppKeys {
    bool tabPressed = false;
    bool escapePressed = false;
};

// Applies one SDL event to the record. pixelDensity converts window coordinates to pixels.
// Ctrl+V (Cmd+V) pastes the clipboard up to its first CR or LF.
void applyInputEvent(InputState& input, AppKeys& appKeys, const SDL_Event& event,
                     float pixelDensity);

// Clears the per-frame fields after a frame; the pointer position and mouseDown persist.
void clearFrameInput(InputState& input);

}  // namespace launcher
