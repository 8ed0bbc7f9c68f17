/*
 * Turns SDL events into the input record that is read once per frame. applyInputEvent takes one
 * event at a time and merges it into InputState and AppKeys; controller buttons and stick movement
 * go through two helpers that set pad bits. Key and pad bits are OR-ed in, and wheel and text are
 * added up, so several events before one frame all count. clearFrameInput then empties what
 * belonged to that frame, while held state such as mouseDown and the stick direction stays. It
 * does not touch AppKeys, whose flags are only set here and must be reset by their owner.
 */
#include "ui/input.h"

#include <SDL.h>

namespace launcher {

namespace {

// Stick positions, of -32768..32767: beyond kStickPush the stick points that way; it points
// nowhere again once back within kStickRest (the gap keeps a shaky hand from moving twice).
constexpr int kStickPush = 20000;
constexpr int kStickRest = 12000;

// A and B take the same route as the Enter and Escape keys, so code that reads those needs no case
// for the controller. padUsed is set before the switch, so a button without a mapping still counts
// as use of the pad.
void applyPadButton(InputState& input, AppKeys& appKeys, std::uint8_t button) {
    input.padUsed = true;
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            input.keys |= keyEnter;
            break;
        case SDL_CONTROLLER_BUTTON_B:
            appKeys.escapePressed = true;
            break;
        case SDL_CONTROLLER_BUTTON_START:
            input.pad |= padPlay;
            break;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            input.pad |= padPreviousPage;
            break;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            input.pad |= padNextPage;
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            input.pad |= padUp;
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            input.pad |= padDown;
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            input.pad |= padLeft;
            break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            input.pad |= padRight;
            break;
        default:
            break;
    }
}

// Moves the stick's state on one axis; a new push sets the pad bit of its direction.
void applyStick(InputState& input, std::int8_t& state, int value, std::uint8_t negative,
                std::uint8_t positive) {
    // Between the two thresholds no branch matches and the old direction stays: after a push to
    // 21000, a drop to 15000 still reads as 1, and only a value below 12000 brings back 0.
    std::int8_t now = state;
    if (value <= -kStickPush) {
        now = -1;
    } else if (value >= kStickPush) {
        now = 1;
    } else if (value > -kStickRest && value < kStickRest) {
        now = 0;
    }
    // Only a change into a pushed direction sets a bit. Coming back to 0 is silent, and a swing
    // straight from -1 to 1 counts as a new push.
    if (now != state && now != 0) {
        input.pad |= now < 0 ? negative : positive;
        input.padUsed = true;
    }
    state = now;
}

}  // namespace

void applyInputEvent(InputState& input, AppKeys& appKeys, const SDL_Event& event,
                     float pixelDensity) {
    switch (event.type) {
        case SDL_MOUSEMOTION:
            input.mouseX = static_cast<float>(event.motion.x) * pixelDensity;
            input.mouseY = static_cast<float>(event.motion.y) * pixelDensity;
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button != SDL_BUTTON_LEFT) break;
            // The press brings its own position, so the click lands where the button went down
            // even if no motion event came first.
            input.mouseX = static_cast<float>(event.button.x) * pixelDensity;
            input.mouseY = static_cast<float>(event.button.y) * pixelDensity;
            input.mouseDown = true;
            input.mousePressed = true;
            input.clicks = event.button.clicks;
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button != SDL_BUTTON_LEFT) break;
            // mousePressed is left as it is: a press and release between two frames leave both
            // flags set with mouseDown false, so a quick click is not lost.
            input.mouseDown = false;
            input.mouseReleased = true;
            break;
        case SDL_MOUSEWHEEL: {
            float y = event.wheel.preciseY;
            // SDL reports the amounts with the opposite sign when the direction is flipped;
            // turning them back keeps positive as away from the user.
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
            input.wheel += y;
            break;
        }
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_LEAVE) {
                input.mouseX = -1;
                input.mouseY = -1;
            }
            break;
        case SDL_TEXTINPUT:
            input.text += event.text.text;
            break;
        case SDL_KEYDOWN: {
            const SDL_Keymod mod = static_cast<SDL_Keymod>(event.key.keysym.mod);
            input.shift = (mod & KMOD_SHIFT) != 0;
            switch (event.key.keysym.sym) {
                case SDLK_BACKSPACE:
                    input.keys |= keyBackspace;
                    break;
                case SDLK_DELETE:
                    input.keys |= keyDelete;
                    break;
                case SDLK_LEFT:
                    input.keys |= keyLeft;
                    break;
                case SDLK_RIGHT:
                    input.keys |= keyRight;
                    break;
                case SDLK_HOME:
                    input.keys |= keyHome;
                    break;
                case SDLK_END:
                    input.keys |= keyEnd;
                    break;
                case SDLK_RETURN:
                case SDLK_KP_ENTER:
                    input.keys |= keyEnter;
                    break;
                case SDLK_UP:
                    input.keys |= keyUp;
                    break;
                case SDLK_DOWN:
                    input.keys |= keyDown;
                    break;
                case SDLK_SPACE:
                    input.keys |= keySpace;
                    break;
                case SDLK_TAB:
                    appKeys.tabPressed = true;
                    break;
                case SDLK_ESCAPE:
                    appKeys.escapePressed = true;
                    break;
                case SDLK_v:
                    // KMOD_CTRL and KMOD_GUI each cover the left and the right key. A plain v does
                    // nothing here, because its character arrives as SDL_TEXTINPUT.
                    if ((mod & (KMOD_CTRL | KMOD_GUI)) != 0 && SDL_HasClipboardText()) {
                        char* clip = SDL_GetClipboardText();
                        if (clip != nullptr) {
                            // SDL hands over an allocated buffer that must go back through
                            // SDL_free, so the text is copied first.
                            std::string pasted(clip);
                            SDL_free(clip);
                            const std::size_t end = pasted.find_first_of("\r\n");
                            if (end != std::string::npos) pasted.resize(end);
                            input.text += pasted;
                        }
                    }
                    break;
                default:
                    break;
            }
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
            applyPadButton(input, appKeys, event.cbutton.button);
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
                applyStick(input, input.stickX, event.caxis.value, padLeft, padRight);
            } else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
                // SDL's vertical stick axis grows downwards, so the negative side is up. Each axis
                // keeps its own state, and a diagonal push can set two pad bits.
                applyStick(input, input.stickY, event.caxis.value, padUp, padDown);
            }
            break;
        default:
            break;
    }
}

// The stick's state must survive: if it were zeroed, a stick still held over would report a new
// push at its next axis event. clicks and shift also keep their last values until the next press.
void clearFrameInput(InputState& input) {
    input.mousePressed = false;
    input.mouseReleased = false;
    input.wheel = 0;
    input.text.clear();
    input.keys = 0;
    input.pad = 0;
    input.padUsed = false;
}

}  // namespace launcher
