// Overlays: still pictures that the CPU blends straight onto the software back end's window
// pixels (32-bit XRGB: blue in the low byte, the top byte padding), with the same arithmetic as
// SDL's software blitters for the same draw, so the pixels are exactly those of drawing the
// picture as a texture, at a fraction of the cost (SSE2, several pixels at a time, where SDL
// blends one pixel at a time or divides by 255 per channel).
//
// Implemented: a picture blended with white at full alpha (SDL's RGBA-onto-XRGB pixel-alpha
// blit; a black one keeps only its alpha, a quarter of the memory), and a picture tinted black at
// some alpha (SDL's modulated blend), which only darkens.
// Left out: other tints, other target formats (their frames draw textures instead); the
// padding byte is left as it was (nothing reads it).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace launcher {

struct Overlay {
    // shade: a blend of a picture whose every colour is black.
    enum class Kind { blend, shade, darken };
    Kind kind = Kind::blend;
    int width = 0;
    int height = 0;
    // blend: the picture's pixels in the target's byte order (B, G, R) with their straight
    // alpha in the top byte.
    std::vector<std::uint32_t> pixels;
    // darken: per pixel, how much of the colour below stays, of 255; shade: per pixel, the
    // picture's alpha.
    std::vector<std::uint8_t> keep;

    bool valid() const { return width > 0 && height > 0; }
};

// As an RGBA texture (straight alpha) of width x height drawn 1:1, blended, with white at full
// alpha. rgba holds the texture's pixels (R, G, B, A in memory) and becomes the overlay's, put
// in the target's order in place (or only its alpha, when every colour is black). Invalid when
// the size is not positive or rgba is short.
Overlay makeBlendOverlay(int width, int height, std::vector<std::uint32_t> rgba);
// As the same texture drawn 1:1, blended, with colour black at `alpha`.
Overlay makeDarkenOverlay(int width, int height, std::span<const std::uint8_t> rgba,
                          std::uint8_t alpha);

// Fills pixels (x, y, w, h) of XRGB pixels (pitch in bytes) with colour r, g, b blended at alpha
// a, as SDL's software back end fills a rectangle in its blend mode: each channel becomes
// d * (255 - a) / 255 + c * a / 255, with both divisions rounded down, and the padding byte 0.
// The rectangle must lie inside the pixels.
void blendFill(void* target, int pitch, int x, int y, int w, int h, std::uint8_t r, std::uint8_t g,
               std::uint8_t b, std::uint8_t a);

// Blends a row of n RGBA pixels (R, G, B, A in memory) onto n XRGB pixels at `alpha`, as SDL's
// blit of an RGBA surface with a modulated alpha does in its blend mode: the pixel's alpha becomes
// a * alpha / 255, the colour is premultiplied by it unless it is 255, and each channel becomes
// c + d * (255 - a) / 255, every division rounded down; the padding byte becomes 0.
void blendRgbaRow(const std::uint32_t* rgba, std::uint32_t* target, int n, std::uint8_t alpha);

// What stretchLinear works in, kept by its caller from one stretch to the next (a row's worth).
struct StretchScratch {
    std::vector<std::uint16_t> mixed;    // a source row pair mixed, 16-bit channels
    std::vector<int> columns;            // per destination column: its left source column
    std::vector<int> weights;            // and the right one's weight, of 128
    std::vector<std::uint32_t> blended;  // a stretched row before it is blended
};

// Stretches srcW x srcH 32-bit pixels (pitches in bytes; srcW at least 2) to dstW x dstH with the
// arithmetic of SDL's bilinear stretch (SDL_SoftStretchLinear with SSE2: 7-bit fractions, the rows
// mixed first and kept whole, then the columns, the edges held), so the pixels are SDL's to the
// byte; each source row pair is mixed once for a row instead of once for every pixel it gives.
// With blendAlpha below 255 the stretched pixels (RGBA in memory) are not stored but blended onto
// XRGB pixels as blendRgbaRow does.
void stretchLinear(const void* src, int srcW, int srcH, int srcPitch, void* dst, int dstW, int dstH,
                   int dstPitch, StretchScratch& scratch, std::uint8_t blendAlpha = 255);

// Blends overlay onto XRGB pixels of targetW x targetH (pitch in bytes) with its top left corner
// at pixel (x, y); what falls outside the target is left out.
void blendOverlay(const Overlay& overlay, void* target, int targetW, int targetH, int pitch, int x,
                  int y);

}  // namespace launcher
