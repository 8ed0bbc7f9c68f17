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

// Fills ui's font, sprites and packed atlas from the embedded assets, without a renderer.
// Returns false when the font or any sprite failed; what loaded stays usable.
bool buildUiImages(Ui& ui);

// buildUiImages, then the atlas texture in gfx (replacing an earlier one). False when some art
// failed or the texture could not be made.
bool buildUiArt(Ui& ui, Gfx& gfx);

}  // namespace launcher
