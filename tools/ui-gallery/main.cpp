// ui-gallery OUT_DIR
//
// Draws the toolkit's widgets in each state, text samples, every sprite and the backdrop at a
// few moments of the slideshow with the software renderer, at GUI scales 1, 2 and 3, and writes
// one PNG per picture into OUT_DIR. Needs a display (a virtual one will do).
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "gallery.h"
#include "gfx/gfx.h"
#include "ui/backgrounds.h"
#include "ui/palette.h"
#include "ui/ui_art.h"

namespace {

using namespace launcher;

// Draws one frame with draw and writes it to path; false with a message on failure.
bool shoot(Gfx& gfx, Ui& ui, const std::filesystem::path& path, double time,
           const std::function<void(Ui&)>& draw) {
    int w = 1, h = 1;
    gfx.outputSize(w, h);
    // The time is given by the caller instead of a clock, so animated parts are drawn at the same
    // moment in every run. It must be set before the drawing that reads it.
    ui.time = time;
    ui.beginFrame(gfx.renderer, w, h, 0, InputState{});
    draw(ui);
    ui.endFrame();
    // Queued drawing has to reach the renderer before the pixels are read back, and the screenshot
    // has to come before present, after which SDL no longer guarantees the back buffer's contents.
    gfx.flush();
    std::string error;
    const bool ok = gfx.saveScreenshot(path, error);
    if (!ok) std::fprintf(stderr, "ui-gallery: %s: %s\n", path.string().c_str(), error.c_str());
    gfx.present();
    return ok;
}

// The window grows with the scale, 420 by 260 at scale 1 and 1260 by 780 at scale 3, so the pages
// can lay themselves out for the same 420 by 260 units each time.
bool galleryAtScale(int scale, const std::filesystem::path& out) {
    SDL_Window* window =
        SDL_CreateWindow("ui-gallery", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                         420 * scale, 260 * scale, SDL_WINDOW_SHOWN);
    if (window == nullptr) {
        std::fprintf(stderr, "ui-gallery: no window: %s\n", SDL_GetError());
        return false;
    }
    bool ok = false;
    {
        // This inner block ends the lives of gfx and ui before the window they draw to is
        // destroyed.
        Gfx gfx;
        Ui ui;
        ui.requestedScale = scale;
        Backgrounds backgrounds;
        if (gfx.init(window, "software")) {
            // Missing art is only reported; the pictures are still taken and the result does not
            // depend on it.
            if (!buildUiArt(ui, gfx)) std::fprintf(stderr, "ui-gallery: some UI art failed\n");
            loadBackgrounds(backgrounds, gfx);
            const std::string suffix = "_x" + std::to_string(scale) + ".png";
            // Wraps a page so that it starts on a filled background. The page is captured by value
            // because the parameter refers to a temporary.
            auto plain = [](const std::function<void(Ui&)>& page) {
                return [page](Ui& u) {
                    u.fillRect({0, 0, u.width, u.height}, colourBackground);
                    page(u);
                };
            };
            // The first failure stops the chain and, through ok, the backdrop pictures too.
            ok = shoot(gfx, ui, out / ("widgets" + suffix), 10, plain(gallery::drawWidgets)) &&
                 shoot(gfx, ui, out / ("text" + suffix), 0, plain(gallery::drawTextSamples)) &&
                 shoot(gfx, ui, out / ("sprites" + suffix), 0, plain(gallery::drawSprites));
            for (double t : {0.0, 12.25, 20.0, 40.0}) {
                if (!ok) break;
                // Hundredths of a second keep the point out of the name: 12.25 at scale 2 gives
                // "backdrop_t1225_x2.png".
                const std::string name = "backdrop_t" + std::to_string(static_cast<int>(t * 100));
                ok = shoot(gfx, ui, out / (name + suffix), t, [&](Ui& u) {
                    u.fillRect({0, 0, u.width, u.height}, colourBackground);
                    drawBackdrop(u, backgrounds, t);
                    u.drawText(8, 8, "Backdrop at " + std::to_string(t).substr(0, 5) + " s",
                               0xFFFFFFFF);
                });
            }
            // The backgrounds were loaded through gfx, so they are released before it shuts down.
            destroyBackgrounds(backgrounds);
        }
        gfx.shutdown();
    }
    SDL_DestroyWindow(window);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ui-gallery OUT_DIR\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::error_code ec;
    // An existing folder is no error. If the folder cannot be made, saving the first picture
    // reports the problem.
    std::filesystem::create_directories(out, ec);
    // SDL_MAIN_HANDLED leaves main to this program, and SDL then expects this call before
    // SDL_Init.
    SDL_SetMainReady();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "ui-gallery: %s\n", SDL_GetError());
        return 1;
    }
    bool ok = true;
    for (int scale = 1; scale <= 3 && ok; ++scale)
        ok = galleryAtScale(scale, out);
    SDL_Quit();
    return ok ? 0 : 1;
}
