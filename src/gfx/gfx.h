// Graphics set-up on SDL2's 2D renderer: starts the renderer on the launcher's window with the
// chosen back end, keeps the frame size, presents frames paced to the display and takes
// screenshots. Main thread only.
//
// Implemented: back ends by name ("auto" or empty, "d3d11", "vulkan", "opengl", "metal",
// "software"), vsync, frame pacing when vsync does not hold the loop back, screenshots as PNG.
// Left out: shaders (SDL's fixed blend state gives the same picture), 3D block icons.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "base/image.h"
#include "gfx/frame_damage.h"
#include "gfx/ui_renderer.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace launcher {

// A stand-alone texture. The owner destroys it with destroyTexture before the renderer shuts
// down. handle is null when creation failed.
struct Texture {
    SDL_Texture* handle = nullptr;
    int width = 0;
    int height = 0;
    // Every pixel is opaque and the texture has the software target's own pixel format: drawn
    // at full alpha with white, it replaces what is below instead of blending (the same pixels),
    // which SDL's software back end stretches straight onto the window without scratch surfaces.
    bool opaque = false;

    bool valid() const { return handle != nullptr; }
};

// What the last flush changed on the window, and so what present shows.
enum class FrameShown { whole, part, nothing };

// Maps a renderer option to SDL's back-end name: "" and "auto" give "" (SDL chooses),
// "d3d11" -> "direct3d11", "vulkan" -> "opengles2" (the other GPU API SDL has on every desktop
// system), "opengl" -> "opengl", "metal" -> "metal", "software" -> "software". Comparison is
// whole-string and case-sensitive. Returns false for any other name.
bool mapRendererName(std::string_view option, std::string& sdlName);

struct Gfx {
    SDL_Window* window = nullptr;
    SDL_Renderer* sdl = nullptr;  // owned; null until init succeeds
    UiRenderer renderer;          // the frame's batch
    Texture atlasTexture;         // made by the UI art builder, destroyed by shutdown
    bool initialised = false;
    bool vsync = false;  // the renderer reports that presenting waits for the display
    // The software back end: its target's pixel format (an SDL_PIXELFORMAT_*), else 0.
    std::uint32_t softwareFormat = 0;
    int width = 1;  // output size in pixels, at least 1
    int height = 1;
    double refreshInterval = 1.0 / 60.0;  // seconds per display refresh
    std::uint64_t lastPresent = 0;        // performance counter of the last present

    // The software back end onto 32-bit XRGB window pixels keeps the last frame's batch and the
    // window's pixels as its backdrop left them, so that a frame with the same backdrop redraws
    // and shows only the rectangle it changes (see frame_damage.h); other back ends draw every
    // frame whole.
    DrawnBatch lastFrame;
    std::vector<std::uint32_t> backdropPixels;  // lastFrame's size; empty: none kept
    bool wholeFrameNext = true;                 // see invalidateFrame
    // Whether a whole frame keeps its backdrop's pixels: only worth the copy when a frame with
    // the same backdrop is expected (an animation, input, a timer before the slideshow's step).
    bool keepBackdropNext = true;
    FrameShown shown = FrameShown::whole;  // by the last flush
    PixelRect shownArea;                   // with FrameShown::part
    std::uint64_t framesInPart = 0;        // flushes that drew a part or nothing
    std::uint64_t lastFrameTextures = 0;   // textureGeneration() when lastFrame was drawn
    // Software back end: makes the window's fresh pixels present while the first frame is made,
    // so that drawing it takes no page faults (joined by shutdown).
    std::jthread windowPages;

    Gfx() = default;
    Gfx(const Gfx&) = delete;
    Gfx& operator=(const Gfx&) = delete;
    ~Gfx() { shutdown(); }

    // Starts the renderer on window. rendererName is the renderer option (empty when not given).
    // An unknown name writes "Unknown renderer '<name>'" to standard error and returns false.
    bool init(SDL_Window* window, std::string_view rendererName);

    // Records the output size in pixels; sizes of 0 (a minimised window) are ignored.
    void resize(int widthPx, int heightPx);

    // Destroys the atlas texture and the renderer. Safe to call when init failed or twice.
    void shutdown();

    // The renderer's current output size in pixels (each at least 1).
    void outputSize(int& widthPx, int& heightPx) const;

    // SDL's name of the running back end ("opengl", "software", ...), empty before init.
    std::string backendName() const;

    // Clears and submits the frame's batch (see UiRenderer::flush), or on the software back end
    // only what changed since the last frame.
    void flush();

    // The next frame is drawn and shown whole: the window's pixels may have been lost (it was
    // exposed, resized or shown again).
    void invalidateFrame() { wholeFrameNext = true; }
    // Lets go of the kept frame and backdrop (the window is hidden for a while); the next frame
    // is drawn whole.
    void releaseFrameMemory();

    // Shows the frame. When presenting did not wait for the display (software back end, virtual
    // display), sleeps out the rest of the refresh interval so the loop never spins.
    void present();

    // The pixels drawn so far in this frame, RGBA with alpha 255; call before present.
    Image readPixels() const;

    // Writes the frame drawn so far as a PNG file; call before present.
    bool saveScreenshot(const std::filesystem::path& path, std::string& error) const;

private:
    // The window's pixels into backdropPixels, or backdropPixels into `area` of them; false (and
    // nothing copied) when the window's pixels are not the frame's.
    bool keepBackdrop();
    bool restoreBackdrop(const PixelRect& area);
};

// Creates a texture from RGBA pixels (straight alpha), sampled linearly when smooth is set and
// nearest otherwise, clamped at the edges. Returns an invalid texture of size 0 x 0 when the
// size is not positive, there is no renderer or SDL refuses.
Texture createTexture(Gfx& gfx, int width, int height, std::span<const std::uint8_t> rgba,
                      bool smooth);
// How the pixels given to createPictureTexture are laid out: RGBA, or the words of an opaque
// picture that convertOpaqueToXrgb made (the window's own format, copied as they are).
enum class PictureLayout { rgba, opaqueXrgb };
// Whether createPictureTexture copies opaqueXrgb pixels as they are (the software back end on a
// window of that format); any other is given RGBA, or converts the words.
bool copiesXrgbPictures(const Gfx& gfx);
// A smoothly sampled picture: as createTexture, except that on the software back end a picture
// whose every pixel is opaque is kept in the target's pixel format and marked opaque.
Texture createPictureTexture(Gfx& gfx, int width, int height, std::span<const std::uint8_t> pixels,
                             PictureLayout layout = PictureLayout::rgba);
// Switches a picture made by createPictureTexture between its opaque form and a blended RGBA form
// with the same pixels: drawn at part alpha (a cross-fade), the software back end blends it as
// before only from RGBA. False, with the texture unchanged, when the pixels cannot be read back
// (a picture that was never opaque).
bool setPictureOpaque(Gfx& gfx, Texture& texture, bool opaque);
// On the software back end: an image of imageW x imageH (RGBA) stretched to width x height
// exactly as SDL's software back end stretches a smooth RGBA texture drawn over width x height
// pixels (into a scratch surface of that size, every time it draws it), so drawing this texture
// 1:1 and blended gives the same pixels without the stretch. upsideDown: the stretched rows in
// reverse order, as SDL draws the texture flipped (it stretches, then flips). Without the software
// back end, or when SDL refuses, a texture without a handle.
Texture createStretchedTexture(Gfx& gfx, int imageW, int imageH, std::span<const std::uint8_t> rgba,
                               int width, int height, bool upsideDown = false);
// The stretch of createStretchedTexture into `out` (RGBA rows of `pitch` bytes, at least
// width * 4). False, with `out` undefined, when a size is not positive, rgba is short or SDL
// refuses. Needs no renderer.
// Counts every texture made, changed or destroyed here: a frame that draws the same handles after
// a change may show other pixels.
std::uint64_t textureGeneration();
bool stretchPixels(int imageW, int imageH, std::span<const std::uint8_t> rgba, int width,
                   int height, bool upsideDown, void* out, int pitch);
void destroyTexture(Texture& texture);

}  // namespace launcher
