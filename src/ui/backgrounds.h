// The background slideshow: landscape pictures that slowly zoom and pan and cross-fade, under a
// vignette and two soft gradients. The picture and its pan follow from the elapsed time alone.
#pragma once

#include <vector>

#include "gfx/gfx.h"
#include "base/image.h"
#include "ui/ui.h"

namespace launcher {

struct Backgrounds {
    std::vector<Texture> pictures;  // in load order, only those that loaded
    Texture vignette;               // 64 x 64
    Texture gradient;               // 1 x 64
};

// The picture names in slideshow order; the file of a name is "launcher/bg_<name>.png".
inline constexpr const char* backgroundNames[] = {
    "peaks", "dusk2", "fire", "front", "sea", "cherry", "amplified", "taiga", "badlands", "frames"};

// Black with alpha growing towards the corners (64 x 64), and black from transparent at the top
// to opaque at the bottom (1 x 64).
Image makeVignette();
Image makeGradient();

// Makes the textures; pictures that are missing or cannot be decoded are skipped.
void loadBackgrounds(Backgrounds& backgrounds, Gfx& gfx);
void destroyBackgrounds(Backgrounds& backgrounds);

// The part of a picture (texture coordinates) shown over a window of windowW x windowH units
// at a phase (seconds) of picture index.
struct BackgroundView {
    float left = 0;
    float top = 0;
    float spanU = 1;
    float spanV = 1;
};
BackgroundView backgroundView(int index, float phase, float windowW, float windowH, int pictureW,
                              int pictureH);

// Draws picture index over the whole window.
void drawBackground(Ui& ui, const Backgrounds& backgrounds, int index, float phase, float alpha);
// The per-frame background layer for the elapsed time in seconds.
void drawBackdrop(Ui& ui, const Backgrounds& backgrounds, double time);

}  // namespace launcher
