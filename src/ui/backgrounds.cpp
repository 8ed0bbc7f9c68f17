#include "ui/backgrounds.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "assets/assets.h"

namespace launcher {

Image makeVignette() {
    Image image;
    image.width = 64;
    image.height = 64;
    image.pixels.assign(64 * 64 * 4, 0);
    for (int j = 0; j < 64; ++j) {
        for (int i = 0; i < 64; ++i) {
            const double u = (i + 0.5) / 64 * 2 - 1;
            const double v = (j + 0.5) / 64 * 2 - 1;
            const double r = std::sqrt(u * u + v * v);
            const double o = std::clamp((r / 1.4142135 - 0.35) / 0.65, 0.0, 1.0);
            image.pixels[(static_cast<std::size_t>(j) * 64 + i) * 4 + 3] =
                static_cast<std::uint8_t>(o * 255 * o * 0.85);
        }
    }
    return image;
}

Image makeGradient() {
    Image image;
    image.width = 1;
    image.height = 64;
    image.pixels.assign(64 * 4, 0);
    for (int l = 0; l < 64; ++l) {
        image.pixels[static_cast<std::size_t>(l) * 4 + 3] =
            static_cast<std::uint8_t>(easeInOutCubic((l + 0.5f) / 64) * 255);
    }
    return image;
}

void loadBackgrounds(Backgrounds& backgrounds, Gfx& gfx) {
    destroyBackgrounds(backgrounds);
    for (const char* name : backgroundNames) {
        const AssetData asset = findAsset(std::string("launcher/bg_") + name + ".png");
        if (asset.data == nullptr) continue;
        const Image image = decodePng({asset.data, static_cast<std::size_t>(asset.size)});
        if (image.width < 1 || image.height < 1) continue;
        Texture texture = createTexture(gfx, image.width, image.height, image.pixels, true);
        if (texture.valid()) backgrounds.pictures.push_back(texture);
    }
    const Image vignette = makeVignette();
    backgrounds.vignette =
        createTexture(gfx, vignette.width, vignette.height, vignette.pixels, true);
    const Image gradient = makeGradient();
    backgrounds.gradient =
        createTexture(gfx, gradient.width, gradient.height, gradient.pixels, true);
}

void destroyBackgrounds(Backgrounds& backgrounds) {
    for (Texture& t : backgrounds.pictures)
        destroyTexture(t);
    backgrounds.pictures.clear();
    destroyTexture(backgrounds.vignette);
    destroyTexture(backgrounds.gradient);
}

BackgroundView backgroundView(int index, float phase, float windowW, float windowH, int pictureW,
                              int pictureH) {
    // A picture is on screen for 16.5 s: 14 s alone and 2.5 s while the next fades in.
    const float p = std::clamp(phase / 16.5f, 0.0f, 1.0f);
    const bool odd = index % 2 != 0;
    // Even pictures zoom in, odd ones out.
    const float z = 1.0f / ((odd ? 1 - p : p) * 0.06f + 1.06f);
    const float g = static_cast<float>(pictureW) / static_cast<float>(std::max(pictureH, 1));
    const float s = windowW / std::max(windowH, 1e-6f);
    BackgroundView view;
    view.spanU = z * (g > s ? s / g : 1.0f);
    view.spanV = z * (g > s ? 1.0f : g / s);
    const int m = index % 3;
    const float d = m == 0 ? 1.0f : (m == 1 ? -1.0f : 0.4f);
    view.left = std::clamp((1 - view.spanU) * (p - 0.5f) * 0.8f * d + 0.5f - view.spanU / 2, 0.0f,
                           1 - view.spanU);
    view.top = std::clamp(
        (1 - view.spanV) * (p - 0.5f) * 0.5f * (odd ? 1.0f : -1.0f) + 0.5f - view.spanV / 2, 0.0f,
        1 - view.spanV);
    return view;
}

void drawBackground(Ui& ui, const Backgrounds& backgrounds, int index, float phase, float alpha) {
    if (index < 0 || index >= static_cast<int>(backgrounds.pictures.size())) return;
    const Texture& picture = backgrounds.pictures[index];
    const BackgroundView v =
        backgroundView(index, phase, ui.width, ui.height, picture.width, picture.height);
    const auto a = static_cast<std::uint32_t>(roundUnits(255.0 * std::clamp(alpha, 0.0f, 1.0f)));
    ui.drawImageRegion(picture, {0, 0, ui.width, ui.height}, withAlpha(0xFFFFFF00, a), v.left,
                       v.top, v.left + v.spanU, v.top + v.spanV);
}

void drawBackdrop(Ui& ui, const Backgrounds& backgrounds, double time) {
    const int n = static_cast<int>(backgrounds.pictures.size());
    if (n > 0) {
        const double t = time + 3;
        const double k = std::floor(t / 14);
        const int current = static_cast<int>(((static_cast<long long>(k) % n) + n) % n);
        const auto e = static_cast<float>(t - 14 * k);
        if (e < 2.5f && t >= 14) drawBackground(ui, backgrounds, (current + n - 1) % n, e + 14, 1);
        const float a = t < 14 ? 1.0f : easeInOutCubic(e / 2.5f);
        drawBackground(ui, backgrounds, current, e, a);
    }
    const float w = ui.width;
    const float h = ui.height;
    ui.drawImage(backgrounds.vignette, {0, 0, w, h}, 0xFFFFFFFF);
    ui.drawImageRegion(backgrounds.gradient, {0, 0, w, 48}, 0x000000A0, 0, 1, 1, 0);
    ui.drawImage(backgrounds.gradient, {0, h - 90, w, 90}, 0x000000C0);
}

}  // namespace launcher
