#include "ui/backgrounds.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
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

namespace {

// How long before the next picture shows its decoding starts; a decoding takes well under this.
constexpr double kDecodeAheadSeconds = 3;

Image decodeFile(const AssetData& file) {
    return decodePng({file.data, static_cast<std::size_t>(file.size)});
}

}  // namespace

// A value that a worker's job makes and the UI thread waits for.
template <typename T>
class Awaited {
public:
    // The job's side.
    void put(T value) {
        const std::lock_guard lock(mutex_);
        value_ = std::move(value);
        done_ = true;
        arrived_.notify_all();
    }
    // The UI thread's side: waits until the job has put it.
    T take() {
        std::unique_lock lock(mutex_);
        arrived_.wait(lock, [this] { return done_; });
        return std::move(value_);
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    bool done_ = false;
    T value_;
};

// A picture as the decoder made it: RGBA, or the window's own words when it was asked for them
// and the picture is opaque.
struct DecodedPicture {
    Image image;
    PictureLayout layout = PictureLayout::rgba;
};

// Decodes one picture ahead on its own thread. Only the UI thread calls it.
class BackgroundDecoder {
public:
    // Starts decoding picture `index` unless it is the one already on its way; `xrgb`: in the
    // window's words when it is opaque (see copiesXrgbPictures).
    void decodeAhead(int index, AssetData file, bool xrgb) {
        // The jobs return empty completions; this lets them go.
        worker_.beginFrame();
        worker_.runCompletions();
        if (index == wanted_) return;
        wanted_ = index;
        auto result = std::make_shared<Awaited<DecodedPicture>>();
        pending_ = result;
        worker_.post([result, file, xrgb]() -> Completion {
            DecodedPicture picture{decodeFile(file)};
            if (xrgb && convertOpaqueToXrgb(picture.image)) {
                picture.layout = PictureLayout::opaqueXrgb;
            }
            result->put(std::move(picture));
            return {};
        });
    }
    // Picture `index` when it is the one decoded ahead, waiting for it when it is still on its
    // way (decoding it again would take longer); else false.
    bool take(int index, DecodedPicture& picture) {
        if (index != wanted_ || !pending_) return false;
        picture = pending_->take();
        pending_.reset();
        wanted_ = -1;
        return true;
    }
    // Starts making the backdrop's overlays for a window of widthPx x heightPx at guiScale, on a
    // thread of their own (beside the decoding), which ends once they are taken or dropped.
    void prepareOverlays(int widthPx, int heightPx, int guiScale) {
        auto result = std::make_shared<Awaited<BackdropOverlays>>();
        overlays_ = result;
        overlaySize_ = {widthPx, heightPx, guiScale};
        if (!overlayWorker_) overlayWorker_ = std::make_unique<TaskWorker>();
        overlayWorker_->post([result, widthPx, heightPx, guiScale]() -> Completion {
            result->put(makeBackdropOverlays(widthPx, heightPx, guiScale));
            return {};
        });
    }
    // The overlays prepareOverlays made for this size and scale, waiting for them when they are
    // still on their way; else false (the frame makes them, and those of another size are let
    // go).
    bool takeOverlays(int widthPx, int heightPx, int guiScale, BackdropOverlays& overlays) {
        if (!overlays_) return false;
        const bool fits = overlaySize_ == OverlaySize{widthPx, heightPx, guiScale};
        if (fits) overlays = overlays_->take();
        dropOverlays();
        return fits;
    }
    // Drops a queued decoding and waits for the running one.
    void stop() {
        worker_.stop();
        dropOverlays();
    }
    // Lets go of the picture decoded ahead; a decoding still running finishes into nothing.
    void drop() {
        pending_.reset();
        wanted_ = -1;
        dropOverlays();
    }

private:
    struct OverlaySize {
        int widthPx = 0;
        int heightPx = 0;
        int guiScale = 0;
        bool operator==(const OverlaySize&) const = default;
    };
    // Ends the overlays' thread (after its job, if it runs) and lets go of what it made.
    void dropOverlays() {
        overlayWorker_.reset();
        overlays_.reset();
    }

    TaskWorker worker_;
    int wanted_ = -1;
    std::shared_ptr<Awaited<DecodedPicture>> pending_;
    std::unique_ptr<TaskWorker> overlayWorker_;
    std::shared_ptr<Awaited<BackdropOverlays>> overlays_;
    OverlaySize overlaySize_;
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

// Destroys a picture's texture; it keeps its size, to be made again when drawn.
void letGoOfPicture(Texture& picture) {
    const int w = picture.width;
    const int h = picture.height;
    destroyTexture(picture);
    picture.width = w;
    picture.height = h;
}

// The vignette and bands stretched to the window's pixels, made again when drawn.
void releaseStretchedCopies(Backgrounds& backgrounds) {
    destroyTexture(backgrounds.stretchedVignette);
    destroyTexture(backgrounds.stretchedTopBand);
    destroyTexture(backgrounds.stretchedBottomBand);
    backgrounds.vignetteOverlay = Overlay{};
    backgrounds.topBandOverlay = Overlay{};
    backgrounds.bottomBandOverlay = Overlay{};
}

}  // namespace

namespace {

// The pictures that are present and whose header is a PNG's, in slideshow order.
std::vector<AssetData> slideshowFiles() {
    std::vector<AssetData> files;
    for (const char* name : backgroundNames) {
        const AssetData asset = findAsset(std::string("launcher/bg_") + name + ".png");
        int width = 0, height = 0;
        if (asset.data != nullptr && pngSize(asset, width, height)) files.push_back(asset);
    }
    return files;
}

}  // namespace

void decodeFirstBackground(Backgrounds& backgrounds, bool xrgb) {
    const std::vector<AssetData> files = slideshowFiles();
    const BackdropPictures first = backdropPictures(static_cast<int>(files.size()), 0);
    if (first.current < 0) return;
    if (!backgrounds.decoder) backgrounds.decoder = std::make_shared<BackgroundDecoder>();
    backgrounds.decoder->decodeAhead(first.current, files[static_cast<std::size_t>(first.current)],
                                     xrgb);
}

void loadBackgrounds(Backgrounds& backgrounds, Gfx& gfx, bool keepAll) {
    // A decoding that decodeFirstBackground started goes on.
    std::shared_ptr<BackgroundDecoder> started = keepAll ? nullptr : backgrounds.decoder;
    backgrounds.decoder.reset();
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
    backgrounds.drawn.assign(backgrounds.pictures.size(), false);
    const Image vignette = makeVignette();
    backgrounds.vignette =
        createTexture(gfx, vignette.width, vignette.height, vignette.pixels, true);
    const Image gradient = makeGradient();
    backgrounds.gradient =
        createTexture(gfx, gradient.width, gradient.height, gradient.pixels, true);
    if (!keepAll) {
        backgrounds.gfx = &gfx;
        backgrounds.decoder = started ? started : std::make_shared<BackgroundDecoder>();
        // The first frame's picture is decoded while the rest of start-up runs (unless it is on
        // its way already).
        const BackdropPictures first =
            backdropPictures(static_cast<int>(backgrounds.pictures.size()), 0);
        if (first.current >= 0) {
            backgrounds.decoder->decodeAhead(
                first.current, backgrounds.files[static_cast<std::size_t>(first.current)],
                copiesXrgbPictures(gfx));
        }
    }
}

const Texture& backgroundPicture(Backgrounds& backgrounds, int index) {
    static const Texture kNone;
    if (index < 0 || index >= static_cast<int>(backgrounds.pictures.size())) return kNone;
    const auto i = static_cast<std::size_t>(index);
    if (backgrounds.drawn.size() != backgrounds.pictures.size()) {
        backgrounds.drawn.assign(backgrounds.pictures.size(), false);
    }
    backgrounds.drawn[i] = true;
    Texture& picture = backgrounds.pictures[i];
    if (picture.valid() || backgrounds.gfx == nullptr || i >= backgrounds.files.size()) {
        return picture;
    }
    // Normally decoded ahead; otherwise decoded here, so a picture is never shown late or
    // replaced by another one.
    DecodedPicture decoded;
    if (!backgrounds.decoder || !backgrounds.decoder->take(index, decoded)) {
        decoded.image = decodeFile(backgrounds.files[i]);
    }
    const Image& image = decoded.image;
    // A picture that does not decode, or whose texture cannot be made, draws nothing.
    if (image.width < 1 || image.height < 1) return picture;
    const Texture texture = createPictureTexture(*backgrounds.gfx, image.width, image.height,
                                                 image.pixels, decoded.layout);
    if (texture.valid()) picture = texture;
    return picture;
}

bool endBackdropFrame(Backgrounds& backgrounds, double time) {
    const int n = static_cast<int>(backgrounds.pictures.size());
    if (backgrounds.keepAll || !backgrounds.decoder || n == 0) return false;
    bool letGo = false;
    backgrounds.drawn.resize(backgrounds.pictures.size(), false);
    for (std::size_t i = 0; i < backgrounds.pictures.size(); ++i) {
        Texture& picture = backgrounds.pictures[i];
        if (!backgrounds.drawn[i] && picture.valid()) {
            letGoOfPicture(picture);
            letGo = true;
        }
        backgrounds.drawn[i] = false;
    }
    // The next picture is decoded shortly before its cross-fade, not kept decoded for the whole
    // of the current one's 14 s.
    const double t = time + 3;
    if (14 - (t - 14 * std::floor(t / 14)) > kDecodeAheadSeconds) return letGo;
    const int next = backdropPictures(n, time).next;
    if (!backgrounds.pictures[static_cast<std::size_t>(next)].valid()) {
        backgrounds.decoder->decodeAhead(
            next, backgrounds.files[static_cast<std::size_t>(next)],
            backgrounds.gfx != nullptr && copiesXrgbPictures(*backgrounds.gfx));
    }
    return letGo;
}

void releaseBackdropMemory(Backgrounds& backgrounds) {
    if (backgrounds.decoder) backgrounds.decoder->drop();
    if (!backgrounds.keepAll) {
        for (Texture& picture : backgrounds.pictures)
            letGoOfPicture(picture);
    }
    releaseStretchedCopies(backgrounds);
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

void destroyBackgrounds(Backgrounds& backgrounds) {
    if (backgrounds.decoder) backgrounds.decoder->stop();
    backgrounds.decoder.reset();
    for (Texture& t : backgrounds.pictures)
        destroyTexture(t);
    backgrounds.pictures.clear();
    backgrounds.files.clear();
    backgrounds.drawn.clear();
    backgrounds.gfx = nullptr;
    destroyTexture(backgrounds.vignette);
    destroyTexture(backgrounds.gradient);
    releaseStretchedCopies(backgrounds);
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

void drawBackground(Ui& ui, Backgrounds& backgrounds, int index, float phase, float alpha) {
    if (index < 0 || index >= static_cast<int>(backgrounds.pictures.size())) return;
    backgroundPicture(backgrounds, index);
    Texture& picture = backgrounds.pictures[static_cast<std::size_t>(index)];
    // An opaque picture draws at part alpha only from its blended form (see setPictureOpaque);
    // a picture that never was opaque stays as it is.
    if (backgrounds.gfx != nullptr && picture.valid()) {
        setPictureOpaque(*backgrounds.gfx, picture, alpha >= 1);
    }
    const BackgroundView v =
        backgroundView(index, phase, ui.width, ui.height, picture.width, picture.height);
    const auto a = static_cast<std::uint32_t>(roundUnits(255.0 * std::clamp(alpha, 0.0f, 1.0f)));
    ui.drawImageRegion(picture, {0, 0, ui.width, ui.height}, withAlpha(0xFFFFFF00, a), v.left,
                       v.top, v.left + v.spanU, v.top + v.spanV);
}

namespace {

// On the software back end: make()'s image stretched to rect's pixels, kept in `cache` and made
// again when their size changes (see Backgrounds::stretchedVignette), to be drawn 1:1 over rect.
// Null without the software back end or when SDL refuses: the caller stretches the small image.
const Texture* stretchedFor(Ui& ui, Backgrounds& backgrounds, Texture& cache, Image (*make)(),
                            const Rect& rect, bool upsideDown = false) {
    if (backgrounds.gfx == nullptr || backgrounds.gfx->softwareFormat == 0) return nullptr;
    const PixelRect p = ui.toPixels(rect);
    if (cache.valid() && cache.width == p.w && cache.height == p.h) return &cache;
    destroyTexture(cache);
    const Image image = make();
    cache = createStretchedTexture(*backgrounds.gfx, image.width, image.height, image.pixels, p.w,
                                   p.h, upsideDown);
    return cache.valid() ? &cache : nullptr;
}

// make()'s image stretched to the pixels p as an overlay: blended with white (darkenAlpha 0), or
// tinted black at darkenAlpha. Invalid when p is empty or the stretch fails.
Overlay makeOverlay(Image (*make)(), const PixelRect& p, std::uint8_t darkenAlpha,
                    bool upsideDown) {
    if (p.w <= 0 || p.h <= 0) return {};
    const Image image = make();
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(p.w) *
                                      static_cast<std::size_t>(p.h));
    if (!stretchPixels(image.width, image.height, image.pixels, p.w, p.h, upsideDown, pixels.data(),
                       p.w * 4)) {
        return {};
    }
    if (darkenAlpha == 0) return makeBlendOverlay(p.w, p.h, std::move(pixels));
    return makeDarkenOverlay(
        p.w, p.h, {reinterpret_cast<const std::uint8_t*>(pixels.data()), pixels.size() * 4},
        darkenAlpha);
}

// Where the backdrop's vignette and bands go in a window of w x h units: the gradient, upside
// down, darkens the top; as it is, the bottom.
struct BackdropRects {
    Rect whole;
    Rect top;
    Rect bottom;
};
BackdropRects backdropRects(float w, float h) {
    return {{0, 0, w, h}, {0, 0, w, 48}, {0, h - 90, w, 90}};
}
constexpr std::uint8_t kTopAlpha = 0xA0;
constexpr std::uint8_t kBottomAlpha = 0xC0;

bool sameSize(const Overlay& overlay, const PixelRect& p) {
    return overlay.valid() && overlay.width == p.w && overlay.height == p.h;
}

// The overlays for this frame's pixels, kept in `backgrounds` and made again when their sizes
// change (taken from the decoder when it prepared them for this size).
bool backdropOverlaysFor(Ui& ui, Backgrounds& backgrounds, const BackdropRects& rects) {
    const PixelRect whole = ui.toPixels(rects.whole);
    const PixelRect top = ui.toPixels(rects.top);
    const PixelRect bottom = ui.toPixels(rects.bottom);
    Overlay& vignette = backgrounds.vignetteOverlay;
    Overlay& topBand = backgrounds.topBandOverlay;
    Overlay& bottomBand = backgrounds.bottomBandOverlay;
    if (!sameSize(vignette, whole) || !sameSize(topBand, top) || !sameSize(bottomBand, bottom)) {
        BackdropOverlays prepared;
        if (backgrounds.decoder &&
            backgrounds.decoder->takeOverlays(whole.w, whole.h, ui.guiScale, prepared)) {
            vignette = std::move(prepared.vignette);
            topBand = std::move(prepared.topBand);
            bottomBand = std::move(prepared.bottomBand);
        }
    }
    if (!sameSize(vignette, whole)) vignette = makeOverlay(makeVignette, whole, 0, false);
    if (!sameSize(topBand, top)) topBand = makeOverlay(makeGradient, top, kTopAlpha, true);
    if (!sameSize(bottomBand, bottom)) {
        bottomBand = makeOverlay(makeGradient, bottom, kBottomAlpha, false);
    }
    return vignette.valid() && topBand.valid() && bottomBand.valid();
}

}  // namespace

BackdropOverlays makeBackdropOverlays(int widthPx, int heightPx, int guiScale) {
    const auto scale = static_cast<float>(guiScale);
    const BackdropRects rects =
        backdropRects(static_cast<float>(widthPx) / scale, static_cast<float>(heightPx) / scale);
    BackdropOverlays made;
    made.vignette = makeOverlay(makeVignette, pixelsAtScale(rects.whole, guiScale), 0, false);
    made.topBand = makeOverlay(makeGradient, pixelsAtScale(rects.top, guiScale), kTopAlpha, true);
    made.bottomBand =
        makeOverlay(makeGradient, pixelsAtScale(rects.bottom, guiScale), kBottomAlpha, false);
    return made;
}

void prepareBackdropOverlays(Backgrounds& backgrounds, int widthPx, int heightPx, int guiScale) {
    if (!backgrounds.decoder) backgrounds.decoder = std::make_shared<BackgroundDecoder>();
    backgrounds.decoder->prepareOverlays(widthPx, heightPx, guiScale);
}

void drawBackdrop(Ui& ui, Backgrounds& backgrounds, double time) {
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
    const BackdropRects rects = backdropRects(ui.width, ui.height);
    const Rect& whole = rects.whole;
    const Rect& top = rects.top;
    const Rect& bottom = rects.bottom;
    if (backgrounds.gfx != nullptr && overlayTargetFits(backgrounds.gfx->softwareFormat) &&
        backdropOverlaysFor(ui, backgrounds, rects)) {
        ui.drawOverlay(backgrounds.vignetteOverlay, whole);
        ui.drawOverlay(backgrounds.topBandOverlay, top);
        ui.drawOverlay(backgrounds.bottomBandOverlay, bottom);
        if (ui.renderer != nullptr) ui.renderer->markBackdropEnd();
        return;
    }
    const Texture* vignette =
        stretchedFor(ui, backgrounds, backgrounds.stretchedVignette, makeVignette, whole);
    ui.drawImage(vignette != nullptr ? *vignette : backgrounds.vignette, whole, 0xFFFFFFFF);
    if (const Texture* band =
            stretchedFor(ui, backgrounds, backgrounds.stretchedTopBand, makeGradient, top, true)) {
        ui.drawImage(*band, top, withAlpha(0, kTopAlpha));
    } else {
        ui.drawImageRegion(backgrounds.gradient, top, withAlpha(0, kTopAlpha), 0, 1, 1, 0);
    }
    const Texture* band =
        stretchedFor(ui, backgrounds, backgrounds.stretchedBottomBand, makeGradient, bottom);
    ui.drawImage(band != nullptr ? *band : backgrounds.gradient, bottom,
                 withAlpha(0, kBottomAlpha));
    if (ui.renderer != nullptr) ui.renderer->markBackdropEnd();
}

}  // namespace launcher
