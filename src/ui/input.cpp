#include "ui/input.h"

#include <SDL.h>

namespace launcher {

void applyInputEvent(InputState& input, AppKeys& appKeys, const SDL_Event& event,
                     float pixelDensity) {
    switch (event.type) {
        case SDL_MOUSEMOTION:
            input.mouseX = static_cast<float>(event.motion.x) * pixelDensity;
            input.mouseY = static_cast<float>(event.motion.y) * pixelDensity;
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button != SDL_BUTTON_LEFT) break;
            input.mouseX = static_cast<float>(event.button.x) * pixelDensity;
            input.mouseY = static_cast<float>(event.button.y) * pixelDensity;
            input.mouseDown = true;
            input.mousePressed = true;
            input.clicks = event.button.clicks;
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button != SDL_BUTTON_LEFT) break;
            input.mouseDown = false;
            input.mouseReleased = true;
            break;
        case SDL_MOUSEWHEEL: {
            float y = event.wheel.preciseY;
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
                case SDLK_TAB:
                    appKeys.tabPressed = true;
                    break;
                case SDLK_ESCAPE:
                    appKeys.escapePressed = true;
                    break;
                case SDLK_v:
                    if ((mod & (KMOD_CTRL | KMOD_GUI)) != 0 && SDL_HasClipboardText()) {
                        char* clip = SDL_GetClipboardText();
                        if (clip != nullptr) {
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
        default:
            break;
    }
}

void clearFrameInput(InputState& input) {
    input.mousePressed = false;
    input.mouseReleased = false;
    input.wheel = 0;
    input.text.clear();
    input.keys = 0;
}

}  // namespace launcher
