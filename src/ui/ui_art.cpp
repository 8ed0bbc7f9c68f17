/*
 * Decodes the embedded font and sprite pictures into one packed atlas, hands the result to a Ui
 * and uploads it as a texture. Making the images touches neither the Ui nor the renderer, so it
 * can run ahead on another thread; adopting them and creating the texture follow in that order. A
 * failed font or picture does not stop the work but is carried along in ok to the final result.
 */
#include "ui/ui_art.h"

#include <cstdio>
#include <span>

#include "assets/assets.h"

namespace launcher {
namespace {

struct SpriteFile {
    std::string_view name;
    int border;
};

// Indexed by SpriteId, so the rows must stay in the enum's order. A forgotten row still compiles:
// the later ones move up, and the last id gets an empty name and border 0.
constexpr SpriteFile spriteFiles[spriteCount] = {
    {"ui/panel.png", 4},
    {"ui/slot.png", 3},
    {"ui/selector.png", 4},
    {"ui/tooltip.png", 3},
    {"ui/button.png", 4},
    {"ui/crosshair.png", 0},
    {"ui/icon_shadow.png", 0},
    {"ui/logo.png", 0},
    {"ui/logo_shine.png", 0},
    {"ui/unknown_server.png", 0},
    {"ui/server_list/ping_1.png", 0},
    {"ui/server_list/ping_2.png", 0},
    {"ui/server_list/ping_3.png", 0},
    {"ui/server_list/ping_4.png", 0},
    {"ui/server_list/ping_5.png", 0},
    {"ui/toast_now_playing.png", 4},
    {"ui/music_notes.png", 0},
    {"ui/heart_container.png", 0},
    {"ui/heart_blink.png", 0},
    {"ui/heart_full.png", 0},
    {"ui/heart_half.png", 0},
    {"ui/heart_crack.png", 0},
    {"ui/bubble.png", 0},
    {"ui/bubble_pop.png", 0},
    {"ui/bubble_empty.png", 0},
    {"ui/bubble_small.png", 0},
    {"ui/food_container.png", 0},
    {"ui/food_full.png", 0},
    {"ui/food_half.png", 0},
    {"ui/food_bite.png", 0},
};

constexpr std::string_view fontFile = "fonts/Brickfont.ttf";

std::span<const std::uint8_t> assetBytes(std::string_view name) {
    const AssetData asset = findAsset(name);
    // A missing asset becomes an empty span, leaving the font loader or PNG decoder to report the
    // failure.
    if (asset.data == nullptr) return {};
    return {asset.data, static_cast<std::size_t>(asset.size)};
}

}  // namespace

std::string_view spriteFile(int spriteId) {
    return spriteId >= 0 && spriteId < spriteCount ? spriteFiles[spriteId].name : "";
}

int spriteBorder(int spriteId) {
    return spriteId >= 0 && spriteId < spriteCount ? spriteFiles[spriteId].border : 0;
}

UiImages makeUiImages() {
    UiImages images;
    images.ok = true;
    if (!loadFont(images.font, images.atlas, assetBytes(fontFile))) {
        std::fprintf(stderr, "[ui] failed to load %.*s\n", static_cast<int>(fontFile.size()),
                     fontFile.data());
        images.ok = false;
    }
    for (int id = 0; id < spriteCount; ++id) {
        Image image = decodePng(assetBytes(spriteFiles[id].name));
        // Must be checked before the image is moved into the atlas. The loop goes on, so one bad
        // picture does not cost the others.
        if (image.empty()) images.ok = false;
        images.sprites[static_cast<std::size_t>(id)] =
            Sprite{addAtlasEntry(images.atlas, std::move(image)), spriteFiles[id].border};
    }
    // Runs once the glyphs and all sprites are in; drawSprite then finds each placement through
    // the stored atlasIndex.
    packAtlas(images.atlas);
    return images;
}

namespace {

// Takes over whatever loaded even when ok is false. The font heights are copied here as well, so
// text can be measured before the first beginFrame.
bool adoptUiImages(Ui& ui, UiImages images) {
    ui.font = std::move(images.font);
    ui.atlas = std::move(images.atlas);
    ui.sprites = images.sprites;
    ui.capHeight = static_cast<float>(ui.font.capHeight);
    ui.lineHeight = static_cast<float>(ui.font.lineHeight);
    return images.ok;
}

}  // namespace

bool buildUiImages(Ui& ui) {
    return adoptUiImages(ui, makeUiImages());
}

bool buildUiArt(Ui& ui, Gfx& gfx) {
    return buildUiArt(ui, gfx, makeUiImages());
}

bool buildUiArt(Ui& ui, Gfx& gfx, UiImages images) {
    const bool ok = adoptUiImages(ui, std::move(images));
    destroyTexture(gfx.atlasTexture);
    // Reads the atlas from ui because the images were moved there above.
    gfx.atlasTexture =
        createTexture(gfx, ui.atlas.width, ui.atlas.height, ui.atlas.pixels, /*smooth=*/false);
    return ok && gfx.atlasTexture.valid();
}

}  // namespace launcher
