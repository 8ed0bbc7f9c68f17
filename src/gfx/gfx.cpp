/*
 * Runs the window's SDL renderer from start to shutdown, and makes the textures drawn with it.
 * Each frame goes through flush, which records in `shown` and `shownArea` how much of the window
 * it drew, and then present, which reads those two and paces the loop. On the software back end
 * flush compares the batch with the last one and can put back saved backdrop pixels instead of
 * drawing everything. The texture functions share a change counter with flush, so a texture made,
 * converted or destroyed in between forces a whole frame. Textures belong to the renderer, so they
 * have to be destroyed before shutdown destroys it.
 */
#include "gfx/gfx.h"

#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/free_memory.h"

namespace launcher {

namespace {

std::uint64_t textureChanges = 0;  // main thread only, as every texture is

// Marks a texture change; returns the texture.
Texture changed(Texture texture) {
    ++textureChanges;
    return texture;
}

// The window's pixels when they are the frame's: 32-bit XRGB of the frame's size. Flushes SDL's
// queue first, so that they hold everything submitted.
SDL_Surface* frameSurface(SDL_Renderer* sdl, SDL_Window* window, int width, int height) {
    SDL_RenderFlush(sdl);
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr || surface->w != width || surface->h != height ||
        !overlayTargetFits(surface->format->format)) {
        return nullptr;
    }
    return surface;
}

// Copies `area` between the window's rows and a packed copy of width pixels a row.
void copyArea(SDL_Surface* surface, std::uint32_t* copy, int width, const PixelRect& area,
              bool intoWindow) {
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    auto* rows = static_cast<std::uint8_t*>(surface->pixels);
    const auto bytes = static_cast<std::size_t>(area.w) * 4;
    for (int y = area.y; y < area.y + area.h; ++y) {
        // Rows are copied one by one because the window's pitch is in bytes and may exceed width *
        // 4, while the copy is indexed in pixels without gaps. With width 800 and area {10, 2, 30,
        // 5}, the first kept pixel is 2 * 800 + 10 = 1610 and each row moves 120 bytes.
        auto* window = rows + static_cast<std::ptrdiff_t>(y) * surface->pitch +
                       static_cast<std::ptrdiff_t>(area.x) * 4;
        std::uint32_t* kept = copy + static_cast<std::ptrdiff_t>(y) * width + area.x;
        if (intoWindow) {
            std::memcpy(window, kept, bytes);
        } else {
            std::memcpy(kept, window, bytes);
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
}

}  // namespace

// One count for the whole program, which goes up and is never reset. Callers compare two readings
// for equality; the number itself has no meaning.
std::uint64_t textureGeneration() {
    return textureChanges;
}

// On an unknown name sdlName is left as it was. An empty result with a true return means that SDL
// picks the back end.
bool mapRendererName(std::string_view option, std::string& sdlName) {
    struct Entry {
        std::string_view option;
        std::string_view sdl;
    };
    static constexpr Entry table[] = {
        {"", ""},
        {"auto", ""},
        {"d3d11", "direct3d11"},
        {"vulkan", "opengles2"},
        {"opengl", "opengl"},
        {"metal", "metal"},
        {"software", "software"},
    };
    for (const Entry& e : table) {
        if (e.option == option) {
            sdlName = std::string(e.sdl);
            return true;
        }
    }
    return false;
}

bool Gfx::init(SDL_Window* sdlWindow, std::string_view rendererName) {
    // Starting again on a running instance first lets go of the old renderer, its atlas and the
    // page thread.
    shutdown();
    std::string driver;
    if (!mapRendererName(rendererName, driver)) {
        std::fprintf(stderr, "Unknown renderer '%.*s'\n", static_cast<int>(rendererName.size()),
                     rendererName.data());
        return false;
    }
    if (sdlWindow == nullptr) return false;

    // -1 asks SDL for the first driver that supports the requested flags; a named driver replaces
    // it with its place in SDL's list.
    int index = -1;
    if (!driver.empty()) {
        for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
            SDL_RendererInfo info;
            if (SDL_GetRenderDriverInfo(i, &info) == 0 && driver == info.name) index = i;
        }
        if (index < 0) {
            std::fprintf(stderr, "[gfx] The %s renderer is not available on this system.\n",
                         driver.c_str());
            return false;
        }
    }
    // The launcher never mixes its own graphics calls with SDL's, so SDL may batch draws.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    Uint32 flags = SDL_RENDERER_PRESENTVSYNC;
    if (driver == "software") {
        // Pure software: the window's pixels go straight to the display, without SDL putting
        // them on a GPU texture first (a machine without a graphics driver has none).
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        flags |= SDL_RENDERER_SOFTWARE;
    }
    sdl = SDL_CreateRenderer(sdlWindow, index, flags);
    if (sdl == nullptr) {
        std::fprintf(stderr, "[gfx] Could not start the renderer: %s\n", SDL_GetError());
        return false;
    }
    window = sdlWindow;
    SDL_RendererInfo info;
    // Asking for vsync does not guarantee it, so the flag is taken from what the created renderer
    // reports.
    vsync = SDL_GetRendererInfo(sdl, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
    softwareFormat = 0;
    if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) {
        const SDL_Surface* target = SDL_GetWindowSurface(sdlWindow);
        // The code that works on the window's pixels counts four bytes a pixel. Any other depth
        // leaves softwareFormat at 0, which turns the software paths for pictures and partial
        // frames off.
        if (target != nullptr && target->format->BytesPerPixel == 4) {
            softwareFormat = target->format->format;
            // The window's pixels are new memory (shared with the X server on X11), each page
            // faulted in by the first frame's first write to it unless made present here.
            void* const pixels = target->pixels;
            // The pitch counts whole rows with their padding: 5120 bytes by 720 rows is 3,686,400
            // bytes. The thread takes the pointer and the size by value, since `target` is gone
            // when this block ends.
            const std::size_t bytes = static_cast<std::size_t>(target->pitch) * target->h;
            if (platform::populatesPages()) {
                windowPages =
                    std::jthread([pixels, bytes] { platform::populatePages(pixels, bytes); });
            }
        }
    }

    SDL_DisplayMode mode;
    const int displayIndex = SDL_GetWindowDisplayIndex(sdlWindow);
    if (displayIndex >= 0 && SDL_GetCurrentDisplayMode(displayIndex, &mode) == 0 &&
        mode.refresh_rate > 0) {
        // A 144 Hz display gives about 6.9 ms. When the rate is unknown or reported as 0, the
        // interval keeps the value it had, 1/60 s by default.
        refreshInterval = 1.0 / mode.refresh_rate;
    }
    int w = 1, h = 1;
    outputSize(w, h);
    width = w;
    height = h;
    // The first present measures its elapsed time from here.
    lastPresent = SDL_GetPerformanceCounter();
    initialised = true;
    return true;
}

void Gfx::resize(int widthPx, int heightPx) {
    if (!initialised || widthPx <= 0 || heightPx <= 0) return;
    if (widthPx == width && heightPx == height) return;
    // SDL resizes its back buffer with the window; only the recorded size changes here.
    width = widthPx;
    height = heightPx;
}

// The order matters. The page thread writes to the window's pixels, so it is joined first, and the
// atlas goes before the renderer because SDL destroys a renderer's remaining textures with it. The
// window is only forgotten, as it belongs to the caller. softwareFormat keeps its old value until
// the next init, which is why other functions test `sdl` as well.
void Gfx::shutdown() {
    if (windowPages.joinable()) windowPages.join();
    releaseFrameMemory();
    destroyTexture(atlasTexture);
    if (sdl != nullptr) SDL_DestroyRenderer(sdl);
    sdl = nullptr;
    window = nullptr;
    initialised = false;
}

void Gfx::outputSize(int& widthPx, int& heightPx) const {
    // The recorded size is the answer when there is no renderer or SDL cannot tell.
    widthPx = width;
    heightPx = height;
    if (sdl != nullptr && SDL_GetRendererOutputSize(sdl, &widthPx, &heightPx) != 0) {
        widthPx = width;
        heightPx = height;
    }
    widthPx = std::max(1, widthPx);
    heightPx = std::max(1, heightPx);
}

std::string Gfx::backendName() const {
    SDL_RendererInfo info;
    if (sdl == nullptr || SDL_GetRendererInfo(sdl, &info) != 0) return {};
    return info.name;
}

// Chooses between three outcomes: nothing changed, one rectangle changed, or the whole frame is
// drawn. The batch counts as two runs of commands, the backdrop before backdropEnd and the rest
// after it; the saved pixels stand in for the first run.
void Gfx::flush() {
    shown = FrameShown::whole;
    SDL_Texture* atlas = atlasTexture.handle;
    if (!overlayTargetFits(softwareFormat) || window == nullptr || atlas == nullptr) {
        renderer.flush(sdl, atlas);
        return;
    }
    const std::uint64_t textures = textureGeneration();
    const std::size_t backdropEnd = renderer.backdropEnd;
    // The saved pixels can stand in for the backdrop only if no redraw was asked for, no texture
    // changed, and both the frame size and the backdrop's commands match the last frame. The
    // counter is needed because equal commands with equal handles could still show different
    // pixels.
    const bool sameBackground =
        !wholeFrameNext && !backdropPixels.empty() && backdropEnd > 0 &&
        textures == lastFrameTextures && lastFrame.frameWidth == renderer.frameWidth &&
        lastFrame.frameHeight == renderer.frameHeight && sameBackdrop(renderer, lastFrame);
    if (sameBackground) {
        const FrameDamage damage = frameDamage(renderer, lastFrame);
        // An area of width 0 means the batch draws what the window already shows. lastFrame stays
        // as it is, since it still describes the window.
        if (!damage.whole && damage.area.w == 0) {
            shown = FrameShown::nothing;
            ++framesInPart;
            return;
        }
        // The backdrop goes back first, because blended items drawn over their own earlier pixels
        // would come out too strong. If the window's pixels cannot be used, control falls through
        // to the whole draw below.
        if (!damage.whole && restoreBackdrop(damage.area)) {
            renderer.submit(sdl, atlas, backdropEnd, renderer.commands.size(), damage.area);
            shown = FrameShown::part;
            shownArea = damage.area;
            ++framesInPart;
            // Replaced only after the comparison and the drawing, as the damage is measured
            // against the previous batch.
            lastFrame.keep(renderer);
            return;
        }
    }
    // The backdrop is drawn by itself first, so that keepBackdrop copies the window before
    // anything lies on top of it.
    renderer.flushUpTo(sdl, atlas, backdropEnd);
    // Pixels that were not renewed are dropped. Left in place, they would pass the check above on
    // the next frame and bring back an older backdrop.
    if (backdropEnd == 0 || !keepBackdropNext || !keepBackdrop()) backdropPixels = {};
    renderer.submit(sdl, atlas, backdropEnd, renderer.commands.size());
    lastFrame.keep(renderer);
    lastFrameTextures = textures;
    wholeFrameNext = false;
}

bool Gfx::keepBackdrop() {
    const int w = renderer.frameWidth;
    const int h = renderer.frameHeight;
    // frameSurface also flushes SDL's queue, so the backdrop's draws have reached the surface
    // before it is copied.
    SDL_Surface* surface = frameSurface(sdl, window, w, h);
    if (surface == nullptr) return false;
    backdropPixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    copyArea(surface, backdropPixels.data(), w, {0, 0, w, h}, false);
    return true;
}

bool Gfx::restoreBackdrop(const PixelRect& area) {
    const int w = renderer.frameWidth;
    SDL_Surface* surface = frameSurface(sdl, window, w, renderer.frameHeight);
    // The size check keeps the copy from reading past a buffer that was saved for another frame
    // size.
    if (surface == nullptr || backdropPixels.size() != static_cast<std::size_t>(w) * surface->h) {
        return false;
    }
    copyArea(surface, backdropPixels.data(), w, area, true);
    return true;
}

void Gfx::releaseFrameMemory() {
    lastFrame = DrawnBatch{};
    backdropPixels = {};
    renderer.releaseMemory();
    // With lastFrame cleared there is nothing to compare the next batch with, so it has to be
    // drawn whole.
    wholeFrameNext = true;
}

// Relies on `shown` and `shownArea` from the flush before it. With nothing changed no SDL call
// shows anything, but the pacing below still runs, so an idle loop waits as well.
void Gfx::present() {
    if (sdl == nullptr) return;
    if (shown == FrameShown::whole) {
        SDL_RenderPresent(sdl);
    } else if (shown == FrameShown::part) {
        // What SDL's software back end presents, for the changed rectangle only.
        SDL_RenderFlush(sdl);
        const SDL_Rect area{shownArea.x, shownArea.y, shownArea.w, shownArea.h};
        SDL_UpdateWindowSurfaceRects(window, &area, 1);
    }
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    // Measured from the end of the previous present, so the time spent building the frame counts
    // too.
    const double elapsed = (SDL_GetPerformanceCounter() - lastPresent) / frequency;
    // A present that waited for the display takes about one interval; one that came back much
    // sooner did not wait, so the rest of the interval is slept instead of drawing again.
    if (elapsed < refreshInterval * 0.9) {
        const double rest = refreshInterval - elapsed;
        SDL_Delay(static_cast<Uint32>(std::max(1.0, rest * 1000.0)));
    }
    lastPresent = SDL_GetPerformanceCounter();
}

Image Gfx::readPixels() const {
    Image image;
    if (sdl == nullptr) return image;
    int w = 1, h = 1;
    outputSize(w, h);
    image.width = w;
    image.height = h;
    // Tightly packed rows of w * 4 bytes, the pitch passed to SDL below: 1920 x 1080 takes
    // 8,294,400 bytes.
    image.pixels.assign(static_cast<std::size_t>(w) * h * 4, 0);
    if (SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_RGBA32, image.pixels.data(), w * 4) !=
        0) {
        return Image{};
    }
    // Byte 3 of each pixel is its alpha. The target's alpha has no meaning for a picture of the
    // window, and left alone it could make the image see-through.
    for (std::size_t i = 3; i < image.pixels.size(); i += 4)
        image.pixels[i] = 0xFF;
    return image;
}

// Each step has its own message, and `error` is written only on failure.
bool Gfx::saveScreenshot(const std::filesystem::path& path, std::string& error) const {
    const Image image = readPixels();
    if (image.empty()) {
        error = "Could not read the frame's pixels.";
        return false;
    }
    const std::string png = encodePng(image.width, image.height, image.pixels.data());
    if (png.empty()) {
        error = "Could not encode the screenshot.";
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    // Closing before the test writes out what is still buffered, so a full disk shows up in the
    // stream's state, as does a file that could not be opened.
    out.close();
    if (!out) {
        error = "Could not write the screenshot file.";
        return false;
    }
    return true;
}

Texture createTexture(Gfx& gfx, int width, int height, std::span<const std::uint8_t> rgba,
                      bool smooth) {
    // SDL_UpdateTexture gets a bare pointer and reads width * height * 4 bytes from it, so a short
    // span is refused here: 64 x 32 needs 8192 bytes.
    if (gfx.sdl == nullptr || width <= 0 || height <= 0 ||
        rgba.size() < static_cast<std::size_t>(width) * height * 4) {
        return Texture{};
    }
    SDL_Texture* handle =
        SDL_CreateTexture(gfx.sdl, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
    if (handle == nullptr) return Texture{};
    if (SDL_UpdateTexture(handle, nullptr, rgba.data(), width * 4) != 0) {
        SDL_DestroyTexture(handle);
        return Texture{};
    }
    SDL_SetTextureBlendMode(handle, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(handle, smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    // Counted only on success; a failed attempt leaves every existing texture as it was.
    return changed(Texture{handle, width, height});
}

// SDL 2's RGB888 is a 32-bit format whose top byte is unused, so the words of an opaque picture
// need no conversion for it.
bool copiesXrgbPictures(const Gfx& gfx) {
    return gfx.sdl != nullptr && gfx.softwareFormat == SDL_PIXELFORMAT_RGB888;
}

Texture createPictureTexture(Gfx& gfx, int width, int height, std::span<const std::uint8_t> pixels,
                             PictureLayout layout) {
    // Negative sizes are raised to 0 before the cast; cast directly they would become huge counts.
    // A size of 0 ends up in the check below.
    const std::size_t bytes = static_cast<std::size_t>(std::max(width, 0)) *
                              static_cast<std::size_t>(std::max(height, 0)) * 4;
    if (bytes == 0 || pixels.size() < bytes) return Texture{};
    const bool xrgb = layout == PictureLayout::opaqueXrgb;
    // The alpha scan runs only on the software back end and stops at the first pixel that is not
    // 255. Words in the XRGB layout skip it, as that layout already promises an opaque picture.
    bool opaque = gfx.sdl != nullptr && gfx.softwareFormat != 0;
    for (std::size_t i = 3; opaque && !xrgb && i < bytes; i += 4)
        opaque = pixels[i] == 0xFF;
    // RGBA for the blended texture, when the pixels came as words.
    const auto asRgba = [&] {
        std::vector<std::uint8_t> rgba(bytes);
        if (SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGB888, pixels.data(), width * 4,
                              SDL_PIXELFORMAT_RGBA32, rgba.data(), width * 4) != 0) {
            return Texture{};
        }
        return createTexture(gfx, width, height, rgba, true);
    };
    if (!opaque) return xrgb ? asRgba() : createTexture(gfx, width, height, pixels, true);
    // On the software back end a streaming texture is a plain surface: the pixels are converted
    // (or, already in its format, copied) straight into it.
    SDL_Texture* handle =
        SDL_CreateTexture(gfx.sdl, gfx.softwareFormat, SDL_TEXTUREACCESS_STREAMING, width, height);
    void* target = nullptr;
    int pitch = 0;
    bool converted = handle != nullptr && SDL_LockTexture(handle, nullptr, &target, &pitch) == 0;
    if (converted && xrgb && copiesXrgbPictures(gfx)) {
        const std::size_t row = static_cast<std::size_t>(width) * 4;
        // Row by row, because the texture's pitch may be larger than the picture's row.
        for (int y = 0; y < height; ++y) {
            std::memcpy(static_cast<std::uint8_t*>(target) + static_cast<std::size_t>(y) * pitch,
                        pixels.data() + static_cast<std::size_t>(y) * row, row);
        }
    } else if (converted) {
        converted =
            SDL_ConvertPixels(width, height, xrgb ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_RGBA32,
                              pixels.data(), width * 4, gfx.softwareFormat, target, pitch) == 0;
    }
    // `target` is set only by a successful lock, so it tells whether there is anything to unlock.
    if (handle != nullptr && target != nullptr) SDL_UnlockTexture(handle);
    // If the opaque form cannot be made, the picture still becomes an ordinary blended texture,
    // with its `opaque` flag false.
    if (!converted) {
        if (handle != nullptr) SDL_DestroyTexture(handle);
        return xrgb ? asRgba() : createTexture(gfx, width, height, pixels, true);
    }
    SDL_SetTextureBlendMode(handle, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(handle, SDL_ScaleModeLinear);
    return changed(Texture{handle, width, height, true});
}

// Builds the other form beside the old one and swaps the handle only once that has worked. The
// alpha is not examined on the way to the opaque form, so the caller must ask for it only when
// every pixel is opaque.
bool setPictureOpaque(Gfx& gfx, Texture& texture, bool opaque) {
    if (texture.opaque == opaque) return true;
    // Reading pixels back through a lock works because a software streaming texture hands out its
    // own surface; SDL promises no old contents in general, hence the test for the software back
    // end.
    if (gfx.sdl == nullptr || gfx.softwareFormat == 0 || !texture.valid()) return false;
    const std::uint32_t rgba = SDL_PIXELFORMAT_RGBA32;
    const std::uint32_t from = opaque ? rgba : gfx.softwareFormat;
    const std::uint32_t to = opaque ? gfx.softwareFormat : rgba;
    // Only the pictures made here are streaming textures: any other refuses to be locked.
    void* source = nullptr;
    int sourcePitch = 0;
    if (SDL_LockTexture(texture.handle, nullptr, &source, &sourcePitch) != 0) return false;
    SDL_Texture* handle =
        SDL_CreateTexture(gfx.sdl, to, SDL_TEXTUREACCESS_STREAMING, texture.width, texture.height);
    void* target = nullptr;
    int targetPitch = 0;
    bool done = false;
    if (handle != nullptr && SDL_LockTexture(handle, nullptr, &target, &targetPitch) == 0) {
        done = SDL_ConvertPixels(texture.width, texture.height, from, source, sourcePitch, to,
                                 target, targetPitch) == 0;
        SDL_UnlockTexture(handle);
    }
    SDL_UnlockTexture(texture.handle);
    if (!done) {
        if (handle != nullptr) SDL_DestroyTexture(handle);
        return false;
    }
    SDL_SetTextureBlendMode(handle, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(handle, SDL_ScaleModeLinear);
    // The old handle dies here. Texture is a plain struct, so a copy of it held elsewhere would
    // still name the destroyed texture.
    SDL_DestroyTexture(texture.handle);
    texture.handle = handle;
    texture.opaque = opaque;
    changed(texture);
    return true;
}

bool stretchPixels(int imageW, int imageH, std::span<const std::uint8_t> rgba, int width,
                   int height, bool upsideDown, void* out, int pitch) {
    // The pitch may include padding but must hold a full row: a width of 300 needs at least 1200
    // bytes.
    if (imageW <= 0 || imageH <= 0 || width <= 0 || height <= 0 || out == nullptr ||
        pitch < width * 4 ||
        rgba.size() < static_cast<std::size_t>(imageW) * static_cast<std::size_t>(imageH) * 4) {
        return false;
    }
    // SDL stretches a blended texture in its own format (RGBA here) with SDL_SoftStretchLinear,
    // into a scratch surface of the drawn size; SDL only reads the source surface.
    constexpr std::uint32_t format = SDL_PIXELFORMAT_RGBA32;
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(rgba.data()), imageW, imageH, 32, imageW * 4, format);
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormatFrom(out, width, height, 32, pitch, format);
    const bool stretched = source != nullptr && target != nullptr &&
                           SDL_SoftStretchLinear(source, nullptr, target, nullptr) == 0;
    // Both surfaces only borrow the caller's memory, so freeing them leaves the pixels in place.
    // SDL accepts null here, which covers a surface that could not be made.
    SDL_FreeSurface(target);
    SDL_FreeSurface(source);
    if (!stretched) return false;
    if (upsideDown) {
        auto* rows = static_cast<std::uint8_t*>(out);
        const auto rowBytes = static_cast<std::size_t>(width) * 4;
        // Rows are swapped in place from both ends inwards. With height 5, rows 0 and 4 and then 1
        // and 3 change places and row 2 stays; padding after each row is not touched.
        for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
            std::swap_ranges(rows + static_cast<std::ptrdiff_t>(top) * pitch,
                             rows + static_cast<std::ptrdiff_t>(top) * pitch + rowBytes,
                             rows + static_cast<std::ptrdiff_t>(bottom) * pitch);
        }
    }
    return true;
}

Texture createStretchedTexture(Gfx& gfx, int imageW, int imageH, std::span<const std::uint8_t> rgba,
                               int width, int height, bool upsideDown) {
    if (gfx.sdl == nullptr || gfx.softwareFormat == 0 || width <= 0 || height <= 0) {
        return Texture{};
    }
    // A streaming texture of the software back end is a plain surface in the texture's format:
    // the stretch goes straight into it.
    SDL_Texture* handle = SDL_CreateTexture(gfx.sdl, SDL_PIXELFORMAT_RGBA32,
                                            SDL_TEXTUREACCESS_STREAMING, width, height);
    void* pixels = nullptr;
    int pitch = 0;
    if (handle == nullptr || SDL_LockTexture(handle, nullptr, &pixels, &pitch) != 0) {
        if (handle != nullptr) SDL_DestroyTexture(handle);
        return Texture{};
    }
    const bool stretched =
        stretchPixels(imageW, imageH, rgba, width, height, upsideDown, pixels, pitch);
    // Unlocked on both outcomes, before the texture is either destroyed or handed out.
    SDL_UnlockTexture(handle);
    if (!stretched) {
        SDL_DestroyTexture(handle);
        return Texture{};
    }
    SDL_SetTextureBlendMode(handle, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(handle, SDL_ScaleModeLinear);
    // `opaque` stays false, so the texture is drawn blended like any RGBA one.
    return changed(Texture{handle, width, height});
}

// Resets the caller's struct, so a second call finds a null handle and neither destroys nor counts
// anything. The renderer must still exist when the handle is set.
void destroyTexture(Texture& texture) {
    if (texture.handle != nullptr) {
        SDL_DestroyTexture(texture.handle);
        ++textureChanges;
    }
    texture = Texture{};
}

}  // namespace launcher
