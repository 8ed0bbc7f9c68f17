// Building the UI art once at start-up: the font's glyphs and the 30 sprites into the atlas,
// then the atlas texture.
#pragma once

#include <string_view>

#include "gfx/gfx.h"
#include "ui/ui.h"

namespace launcher {

// The asset name and nine-slice border (source pixels) of a sprite id.
std::string_view spriteFile(int spriteId);
int spriteBorder(int spriteId);

// The font, the sprites and their packed atlas, made from the embedded assets without a renderer
// (any thread). ok is false when the font or any sprite failed; what loaded stays usable.
struct UiImages {
    Font font;
    Atlas atlas;
    std::array<Sprite, spriteCount> sprites{};
    bool ok = false;
};
UiImages makeUiImages();

// makeUiImages into ui's font, sprites and atlas. Returns their ok.
bool buildUiImages(Ui& ui);

// buildUiImages, or images made already (on another thread), into ui, then the atlas texture in
// gfx (replacing an earlier one). False when some art failed or the texture could not be made.
bool buildUiArt(Ui& ui, Gfx& gfx);
bool buildUiArt(Ui& ui, Gfx& gfx, UiImages images);

}  // namespace launcher
