// Skin and cape picture checks and ids (the launcher's own), and the sample capes.
#include "skins.h"

#include "account/skin.h"
#include "base/image.h"

namespace launcher::service {

// Checks skin and cape pictures with the launcher's own validators and derives their ids from the
// decoded picture rather than the file's bytes. The catalogue draws its sample capes at
// construction and passes them through the same check, so lookups find only capes that passed.
bool skinId(const std::string& png, std::string& id, std::string& reason) {
    SkinPicture picture;
    if (!validateSkin(png, picture, &reason)) return false;
    id = skinIdOf(picture);
    return true;
}

// On failure id, scale and frames are left untouched, so callers must test the result first.
bool capeId(const std::string& png, std::string& id, int& scale, int& frames) {
    CapeImage cape;
    if (!validateCape(png, cape)) return false;
    id = capeIdOf(cape);
    scale = cape.scale;
    frames = cape.frames;
    return true;
}

SkinCatalogue::SkinCatalogue() {
    // Two capes drawn from simple patterns: a still one and one of two frames.
    struct Sample {
        const char* name;
        int frames;
        std::uint8_t base[3];
        std::uint8_t trim[3];
    };
    const Sample samples[] = {{"Founder", 1, {0xB0, 0x22, 0x2A}, {0xF2, 0xC1, 0x4E}},
                              {"Aurora", 2, {0x1E, 0x5A, 0x8C}, {0x7F, 0xE0, 0xC0}}};
    for (const Sample& sample : samples) {
        // Frames are stacked downwards, 32 rows each: two frames make a 64 by 64 picture.
        const int width = 64, height = 32 * sample.frames;
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const int frame = y / 32, row = y % 32;
                // Columns 1 to 20 of rows 1 to 15 get diagonal trim stripes; everything outside is
                // solid trim. Each frame shifts the stripes by 3: in row 1 they fall at x = 6, 13,
                // 20 in frame 0 and 3, 10, 17 in frame 1.
                const bool trim =
                    row < 1 || row > 15 || x < 1 || x > 20 || ((x + row + frame * 3) % 7 == 0);
                const std::uint8_t* colour = trim ? sample.trim : sample.base;
                std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
                p[0] = colour[0];
                p[1] = colour[1];
                p[2] = colour[2];
                p[3] = 255;
            }
        }
        Cape cape;
        cape.name = sample.name;
        cape.png = launcher::encodePng(width, height, rgba.data());
        // capeId fills in the remaining fields before the copy is added.
        if (capeId(cape.png, cape.id, cape.scale, cape.frames)) capes_.push_back(cape);
    }
}

// The pointer leads into capes_, so it holds only while that vector is unchanged.
const Cape* SkinCatalogue::cape(const std::string& id) const {
    for (const Cape& cape : capes_) {
        if (cape.id == id) return &cape;
    }
    return nullptr;
}

}  // namespace launcher::service
