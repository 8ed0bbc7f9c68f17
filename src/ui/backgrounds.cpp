#include "ui/backgrounds.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <string_view>

#include "assets/assets.h"
#include "base/task_worker.h"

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

// Decodes pictures on its own thread, one at a time. Results are picked up on the UI thread.
class BackgroundDecoder {
public:
    // Starts decoding picture `index` unless it is already decoded or on its way.
    void decodeAhead(int index, AssetData file) {
        if (index == wanted_) return;
        wanted_ = index;
        decoded_.reset();
        worker_.post([this, index, file]() -> Completion {
            auto image = std::make_shared<Image>(
                decodePng({file.data, static_cast<std::size_t>(file.size)}));
            // Runs on the UI thread, inside take().
            return [this, index, image] {
                if (index == wanted_) decoded_ = image;
            };
        });
    }
    // The decoded picture `index` once it has arrived (handed over), else null.
    std::shared_ptr<Image> take(int index) {
        worker_.beginFrame();
        worker_.runCompletions();
        if (index != wanted_ || !decoded_) return nullptr;
        wanted_ = -1;
        return std::move(decoded_);
    }
    // Drops a queued decoding and waits for the running one.
    void stop() { worker_.stop(); }

private:
    TaskWorker worker_;
    int wanted_ = -1;
    std::shared_ptr<Image> decoded_;
};

namespace {

// A PNG's size from its header (the signature, then the IHDR chunk), or false.
bool pngSize(const AssetData& file, int& width, int& height) {
    static constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.data == nullptr || file.size < 24) return false;
    if (!std::equal(std::begin(signature), std::end(signature), file.data)) return false;
    if (std::string_view(reinterpret_cast<const char*>(file.data + 12), 4) != "IHDR") return false;
    const auto read32 = [&file](int at) {
        return (std::uint32_t{file.data[at]} << 24) | (std::uint32_t{file.data[at + 1]} << 16) |
               (std::uint32_t{file.data[at + 2]} << 8) | std::uint32_t{file.data[at + 3]};
    };
    const std::uint32_t w = read32(16);
    const std::uint32_t h = read32(20);
    if (w < 1 || h < 1 || w > 1u << 15 || h > 1u << 15) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// Makes picture i's texture from its decoded pixels; an image that did not decode, or a texture
// that cannot be made, leaves the picture without a handle (it then draws nothing).
void makePicture(Backgrounds& backgrounds, Gfx& gfx, int i, const Image& image) {
    Texture& picture = backgrounds.pictures[static_cast<std::size_t>(i)];
    if (image.width < 1 || image.height < 1) return;
    const Texture texture = createTexture(gfx, image.width, image.height, image.pixels, true);
    if (texture.valid()) picture = texture;
}

Image decodeFile(const AssetData& file) {
    return decodePng({file.data, static_cast<std::size_t>(file.size)});
}

}  // namespace

void loadBackgrounds(Backgrounds& backgrounds, Gfx& gfx, bool keepAll) {
    destroyBackgrounds(backgrounds);
    backgrounds.keepAll = keepAll;
    for (const char* name : backgroundNames) {
        const AssetData asset = findAsset(std::string("launcher/bg_") + name + ".png");
        if (asset.data == nullptr) continue;
        if (keepAll) {
            const Image image = decodeFile(asset);
            if (image.width < 1 || image.height < 1) continue;
            Texture texture = createTexture(gfx, image.width, image.height, image.pixels, true);
            if (!texture.valid()) continue;
            backgrounds.pictures.push_back(texture);
        } else {
            Texture sized;
            if (!pngSize(asset, sized.width, sized.height)) continue;
            backgrounds.pictures.push_back(sized);
        }
        backgrounds.files.push_back(asset);
    }
    const Image vignette = makeVignette();
    backgrounds.vignette =
        createTexture(gfx, vignette.width, vignette.height, vignette.pixels, true);
    const Image gradient = makeGradient();
    backgrounds.gradient =
        createTexture(gfx, gradient.width, gradient.height, gradient.pixels, true);
    if (!keepAll) {
        backgrounds.decoder = std::make_shared<BackgroundDecoder>();
        prepareBackdrop(backgrounds, gfx, 0);
    }
}

BackdropPictures backdropPictures(int n, double time) {
    BackdropPictures shown;
    if (n <= 0) return shown;
    const double t = time + 3;
    const double k = std::floor(t / 14);
    shown.current = static_cast<int>(((static_cast<long long>(k) % n) + n) % n);
    const auto e = static_cast<float>(t - 14 * k);
    if (e < 2.5f && t >= 14) shown.previous = (shown.current + n - 1) % n;
    shown.next = (shown.current + 1) % n;
    return shown;
}

double backdropStep(double time, double slow, double fast) {
    const double t = time + 3;
    const double k = std::floor(t / 14);
    const double e = t - 14 * k;
    if (e < 2.5 && t >= 14) return std::min(fast, 2.5 - e);
    return std::min(slow, 14 - e);
}

void prepareBackdrop(Backgrounds& backgrounds, Gfx& gfx, double time) {
    if (backgrounds.keepAll || !backgrounds.decoder) return;
    const int n = static_cast<int>(backgrounds.pictures.size());
    const BackdropPictures shown = backdropPictures(n, time);
    if (n == 0) return;
    for (int i = 0; i < n; ++i) {
        Texture& picture = backgrounds.pictures[static_cast<std::size_t>(i)];
        const bool onScreen = i == shown.current || i == shown.previous;
        if (!onScreen && picture.valid()) {
            const int w = picture.width;
            const int h = picture.height;
            destroyTexture(picture);
            picture.width = w;
            picture.height = h;
        }
    }
    for (const int i : {shown.previous, shown.current}) {
        if (i < 0 || backgrounds.pictures[static_cast<std::size_t>(i)].valid()) continue;
        // Normally decoded ahead; when it has not arrived yet it is decoded here, so the picture
        // on screen is never a different one.
        const std::shared_ptr<Image> ahead = backgrounds.decoder->take(i);
        makePicture(backgrounds, gfx, i,
                    ahead ? *ahead : decodeFile(backgrounds.files[static_cast<std::size_t>(i)]));
    }
    if (!backgrounds.pictures[static_cast<std::size_t>(shown.next)].valid()) {
        backgrounds.decoder->decodeAhead(shown.next,
                                         backgrounds.files[static_cast<std::size_t>(shown.next)]);
    }
}

void destroyBackgrounds(Backgrounds& backgrounds) {
    if (backgrounds.decoder) backgrounds.decoder->stop();
    backgrounds.decoder.reset();
    for (Texture& t : backgrounds.pictures)
        destroyTexture(t);
    backgrounds.pictures.clear();
    backgrounds.files.clear();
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
        const auto e = static_cast<float>(t - 14 * k);
        const BackdropPictures shown = backdropPictures(n, time);
        if (shown.previous >= 0) drawBackground(ui, backgrounds, shown.previous, e + 14, 1);
        const float a = t < 14 ? 1.0f : easeInOutCubic(e / 2.5f);
        drawBackground(ui, backgrounds, shown.current, e, a);
    }
    const float w = ui.width;
    const float h = ui.height;
    ui.drawImage(backgrounds.vignette, {0, 0, w, h}, 0xFFFFFFFF);
    ui.drawImageRegion(backgrounds.gradient, {0, 0, w, 48}, 0x000000A0, 0, 1, 1, 0);
    ui.drawImage(backgrounds.gradient, {0, h - 90, w, 90}, 0x000000C0);
}

}  // namespace launcher
