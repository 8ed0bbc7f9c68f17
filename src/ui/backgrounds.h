// The background slideshow: landscape pictures that slowly zoom and pan and cross-fade, under a
// vignette and two soft gradients. The picture and its pan follow from the elapsed time alone.
#pragma once

#include <memory>
#include <vector>

#include "assets/assets.h"
#include "base/image.h"
#include "gfx/gfx.h"
#include "gfx/overlay.h"
#include "ui/ui.h"

namespace launcher {

class BackgroundDecoder;

// The pictures stay compressed in the asset table; a picture is a texture only while frames
// draw it (the backdrop's current one, the one before it during a cross-fade, the news cards' in
// view). The backdrop's next picture is decoded ahead of time on the decoder's own thread.
struct Backgrounds {
    // In slideshow order, one per picture that is present; a picture that is not drawn keeps its
    // size and has no handle.
    std::vector<Texture> pictures;
    std::vector<AssetData> files;  // the compressed picture of each entry of `pictures`
    std::vector<bool> drawn;       // per picture: drawn since the last endBackdropFrame
    Texture vignette;              // 64 x 64
    // On the software back end (with gfx): the vignette already stretched to the pixels it
    // covers, re-made when their size changes, so frames draw it 1:1 instead of stretching it.
    Texture stretchedVignette;
    Texture gradient;  // 1 x 64
    // The same for the gradient's two bands: the top one (drawn upside down) and the bottom one.
    Texture stretchedTopBand;
    Texture stretchedBottomBand;
    // Instead of the three stretched textures, where the software back end draws onto 32-bit
    // XRGB window pixels: the same three as overlays that the CPU blends (the same pixels).
    Overlay vignetteOverlay;
    Overlay topBandOverlay;
    Overlay bottomBandOverlay;
    bool keepAll = false;  // every picture stays a texture (made at load)
    Gfx* gfx = nullptr;    // makes the textures on demand; null with keepAll
    std::shared_ptr<BackgroundDecoder> decoder;
};

// The picture names in slideshow order; the file of a name is "launcher/bg_<name>.png".
inline constexpr const char* backgroundNames[] = {
    "peaks", "dusk2", "fire", "front", "sea", "cherry", "amplified", "taiga", "badlands", "frames"};

// Black with alpha growing towards the corners (64 x 64), and black from transparent at the top
// to opaque at the bottom (1 x 64).
Image makeVignette();
Image makeGradient();

// Finds the pictures, makes the vignette and the gradient, and starts decoding the first
// picture the backdrop shows. Pictures that are missing or whose header is not a PNG's are
// skipped. keepAll: every picture is decoded now and stays a texture (those that fail to decode
// are skipped).
void loadBackgrounds(Backgrounds& backgrounds, Gfx& gfx, bool keepAll = false);
// Starts decoding the picture the first frame shows, on the decoder's thread, before there is a
// renderer (while the window system starts up); loadBackgrounds then takes it over instead of
// starting it again. `xrgb`: an opaque picture is made into the window's words on that thread
// (for the software back end, whose window takes them on X11 and Windows). Needs no SDL.
void decodeFirstBackground(Backgrounds& backgrounds, bool xrgb);
// The backdrop's vignette and two bands as the overlays that the software back end blends, for a
// window of widthPx x heightPx at an integer GUI scale.
struct BackdropOverlays {
    Overlay vignette;
    Overlay topBand;
    Overlay bottomBand;
};
BackdropOverlays makeBackdropOverlays(int widthPx, int heightPx, int guiScale);
// Starts making them on a thread of their own while the window and the renderer start (after
// SDL's start, as decodeFirstBackground): the first frame that draws the backdrop at that size and
// scale takes them instead of making them; one of another size lets them go.
void prepareBackdropOverlays(Backgrounds& backgrounds, int widthPx, int heightPx, int guiScale);
// Picture `index` as a texture for this frame's drawing: made now when it is not one yet (from
// the picture decoded ahead, else decoded here). An index out of range, or a picture that does not
// decode, gives a texture without a handle (drawn as nothing).
const Texture& backgroundPicture(Backgrounds& backgrounds, int index);
// After a drawn frame: lets go of the pictures it did not draw, and, once the backdrop's next
// cross-fade is a few seconds from `time`, starts decoding the picture that fades in. True when
// a picture was let go.
bool endBackdropFrame(Backgrounds& backgrounds, double time);
// While the window is hidden: lets go of every picture made from the files (unless keepAll), the
// one decoded ahead, and the stretched copies and overlays; frames make them again when they
// draw them.
void releaseBackdropMemory(Backgrounds& backgrounds);
// Stops the decoder and destroys the textures.
void destroyBackgrounds(Backgrounds& backgrounds);

// The pictures a backdrop at `time` shows: `current`, and `previous` during a cross-fade (else
// -1), of n pictures; `next` is the one after current.
struct BackdropPictures {
    int current = -1;
    int previous = -1;
    int next = -1;
};
BackdropPictures backdropPictures(int n, double time);
// Seconds from `time` until the backdrop's next visible step: `slow` is the pan's step, a
// cross-fade steps `fast`, and a step never passes the start of a cross-fade.
double backdropStep(double time, double slow, double fast);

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
void drawBackground(Ui& ui, Backgrounds& backgrounds, int index, float phase, float alpha);
// The per-frame background layer for the elapsed time in seconds.
void drawBackdrop(Ui& ui, Backgrounds& backgrounds, double time);

}  // namespace launcher
