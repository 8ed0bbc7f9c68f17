// The bare SDL2 program that startup_bench measures the launcher against: it opens a window of
// the launcher's size with the software renderer, draws one frame (one grey) and then only
// answers the window system (drawing the frame again when it asks) until it is closed or killed.
// Nothing else is linked in: SDL2 alone.
#define SDL_MAIN_HANDLED
#include <SDL.h>

int main() {
    SDL_SetMainReady();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          1100, 680, SDL_WINDOW_RESIZABLE);
    if (window == nullptr) return 1;
    // The software renderer as the launcher sets it up: the window's pixels go straight to the
    // display (without the hint SDL first opens an OpenGL window to see whose driver it has).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer == nullptr) return 1;
    auto draw = [renderer] {
        SDL_SetRenderDrawColor(renderer, 20, 20, 20, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
    };
    draw();
    // What is drawn before the window system shows the window is lost: it says when to draw
    // again, as it would to any program.
    SDL_Event event;
    while (SDL_WaitEvent(&event) != 0) {
        if (event.type == SDL_QUIT) break;
        if (event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                              event.window.event == SDL_WINDOWEVENT_SHOWN)) {
            draw();
        }
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
