#include "gfx/ui_renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "gfx/frame_damage.h"
#include "gfx/overlay.h"

namespace launcher {

void UiRenderer::releaseMemory() {
    vertices = {};
    commands = {};
    stretchScratch_ = {};
}

void UiRenderer::beginFrame(int widthPx, int heightPx) {
    vertices.clear();
    commands.clear();
    scissor = PixelRect{};
    backdropEnd = 0;
    frameWidth = std::max(1, widthPx);
    frameHeight = std::max(1, heightPx);
}

void UiRenderer::addQuad(float x, float y, float w, float h, float uMin, float vMin, float uMax,
                         float vMax, std::uint32_t colour, SDL_Texture* texture, bool replace) {
    const auto alpha = static_cast<std::uint8_t>(colour & 0xFF);
    if (alpha == 0 || !(w > 0) || !(h > 0)) return;
    if (commands.empty() || commands.size() == backdropEnd || commands.back().overlay != nullptr ||
        commands.back().texture != texture || !(commands.back().scissor == scissor) ||
        commands.back().replace != replace) {
        DrawCommand command;
        command.texture = texture;
        command.scissor = scissor;
        command.replace = replace;
        command.firstVertex = static_cast<std::uint32_t>(vertices.size());
        commands.push_back(command);
    }
    const auto r = static_cast<std::uint8_t>(colour >> 24);
    const auto g = static_cast<std::uint8_t>(colour >> 16);
    const auto b = static_cast<std::uint8_t>(colour >> 8);
    const UiVertex topLeft{x, y, 0, uMin, vMin, r, g, b, alpha};
    const UiVertex topRight{x + w, y, 0, uMax, vMin, r, g, b, alpha};
    const UiVertex bottomRight{x + w, y + h, 0, uMax, vMax, r, g, b, alpha};
    const UiVertex bottomLeft{x, y + h, 0, uMin, vMax, r, g, b, alpha};
    vertices.insert(vertices.end(),
                    {topLeft, topRight, bottomRight, topLeft, bottomRight, bottomLeft});
    commands.back().vertexCount += 6;
}

void UiRenderer::addOverlay(const Overlay& overlay, int x, int y) {
    if (!overlay.valid()) return;
    DrawCommand command;
    command.overlay = &overlay;
    command.overlayX = x;
    command.overlayY = y;
    command.firstVertex = static_cast<std::uint32_t>(vertices.size());
    commands.push_back(command);
}

bool overlayTargetFits(std::uint32_t pixelFormat) {
    return pixelFormat == SDL_PIXELFORMAT_RGB888;
}

namespace {

// The window's surface that the software back end draws into (the renderer has no target
// texture), once SDL has drawn what the batch queued so far, so that it is current for the
// window's size; null for other back ends, a target texture, or pixels that are not 32-bit XRGB.
SDL_Surface* windowPixels(SDL_Renderer* renderer) {
    if (SDL_GetRenderTarget(renderer) != nullptr) return nullptr;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE) == 0) {
        return nullptr;
    }
    SDL_RenderFlush(renderer);
    SDL_Window* window = SDL_RenderGetWindow(renderer);
    SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (surface == nullptr || !overlayTargetFits(surface->format->format)) return nullptr;
    return surface;
}

// The texels a quad's corners name on a texture of texW x texH, rounded down as SDL's software
// back end turns the quad into a copy (a rectangle without area: a fill).
SDL_Rect quadTexels(const UiVertex* quad, int texW, int texH) {
    const UiVertex& topLeft = quad[0];
    const UiVertex& bottomRight = quad[2];
    SDL_Rect texels{static_cast<int>(topLeft.u * static_cast<float>(texW)),
                    static_cast<int>(topLeft.v * static_cast<float>(texH)), 0, 0};
    texels.w =
        static_cast<int>(bottomRight.u * static_cast<float>(texW) - static_cast<float>(texels.x));
    texels.h =
        static_cast<int>(bottomRight.v * static_cast<float>(texH) - static_cast<float>(texels.y));
    return texels;
}

// A quad of the atlas that SDL's software back end draws as a filled rectangle: the texels its
// corners name make no area, as for the atlas's white texel. `fill` gets the pixels SDL would
// fill, before clipping.
bool quadIsFill(const UiVertex* quad, int atlasW, int atlasH, SDL_Rect& fill) {
    const UiVertex& topLeft = quad[0];
    const UiVertex& bottomRight = quad[2];
    const SDL_Rect texels = quadTexels(quad, atlasW, atlasH);
    if (texels.w != 0 && texels.h != 0) return false;
    const float w = bottomRight.x - topLeft.x;
    const float h = bottomRight.y - topLeft.y;
    if (w == 0.0f || h == 0.0f) return false;
    fill = {static_cast<int>(topLeft.x), static_cast<int>(topLeft.y),
            std::max(static_cast<int>(w), 1), std::max(static_cast<int>(h), 1)};
    return true;
}

// Fills the quad's rectangle, clipped to `clip`, on the window's pixels.
void fillOntoWindow(SDL_Surface* surface, const UiVertex& corner, const SDL_Rect& fill,
                    const SDL_Rect& clip) {
    SDL_Rect area;
    if (!SDL_IntersectRect(&fill, &clip, &area)) return;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    blendFill(surface->pixels, surface->pitch, area.x, area.y, area.w, area.h, corner.r, corner.g,
              corner.b, corner.a);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
}

// The rectangles SDL's software back end turns a picture's quad into when it stretches it: the
// texels clipped to the texture and the drawn rectangle rounded down. False unless the quad is
// white, at part alpha when partAlpha is set and at full alpha when not, the texture in
// wantFormat and wantBlend, scaled, and drawn wholly inside the window's pixels.
bool stretchedQuadRects(const UiVertex* quad, SDL_Texture* texture, const SDL_Surface* surface,
                        bool partAlpha, Uint32 wantFormat, SDL_BlendMode wantBlend,
                        SDL_Rect& source, SDL_Rect& drawn) {
    const UiVertex& topLeft = quad[0];
    const UiVertex& bottomRight = quad[2];
    if ((topLeft.a < 255) != partAlpha || (topLeft.r & topLeft.g & topLeft.b) != 255) return false;
    Uint32 format = 0;
    int texW = 0, texH = 0;
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    if (SDL_QueryTexture(texture, &format, nullptr, &texW, &texH) != 0 || format != wantFormat ||
        SDL_GetTextureBlendMode(texture, &blend) != 0 || blend != wantBlend) {
        return false;
    }
    const SDL_Rect wanted = quadTexels(quad, texW, texH);
    if (wanted.w <= 0 || wanted.h <= 0) return false;
    const SDL_Rect whole{0, 0, texW, texH};
    if (!SDL_IntersectRect(&wanted, &whole, &source)) return false;
    drawn = {static_cast<int>(topLeft.x), static_cast<int>(topLeft.y),
             static_cast<int>(bottomRight.x - topLeft.x),
             static_cast<int>(bottomRight.y - topLeft.y)};
    if (drawn.w <= 0 || drawn.h <= 0 || (drawn.w == source.w && drawn.h == source.h)) return false;
    return drawn.x >= 0 && drawn.y >= 0 && drawn.x + drawn.w <= surface->w &&
           drawn.y + drawn.h <= surface->h;
}

// A quad of an RGBA picture that SDL's software back end would stretch into a scratch surface of
// the drawn size and then blit with the quad's alpha (a white quad at part alpha, drawn blended,
// scaled, without a scissor, wholly inside the window's pixels).
bool quadIsStretchedBlend(const UiVertex* quad, SDL_Texture* texture, const SDL_Surface* surface,
                          SDL_Rect& source, SDL_Rect& drawn) {
    return stretchedQuadRects(quad, texture, surface, true, SDL_PIXELFORMAT_RGBA32,
                              SDL_BLENDMODE_BLEND, source, drawn);
}

// A quad of an opaque picture in the window's own format that SDL's software back end stretches
// straight onto the window (a white quad at full alpha, drawn in place, scaled, without a
// scissor, wholly inside the window's pixels): the backdrop's picture.
bool quadIsStretchedCopy(const UiVertex* quad, SDL_Texture* texture, const SDL_Surface* surface,
                         SDL_Rect& source, SDL_Rect& drawn) {
    return stretchedQuadRects(quad, texture, surface, false, surface->format->format,
                              SDL_BLENDMODE_NONE, source, drawn);
}

// Stretches the picture's texels as SDL's bilinear stretch does onto the window's pixels: stored
// at an alpha of 255, else blended at that alpha as SDL's blit does, a row at a time (SDL makes
// and clears a surface of the drawn size for every such draw). False when the texture cannot be
// read: SDL draws it.
bool stretchOntoWindow(SDL_Surface* surface, SDL_Texture* texture, const SDL_Rect& source,
                       const SDL_Rect& drawn, std::uint8_t alpha, StretchScratch& scratch) {
    if (source.w < 2) return false;
    void* texels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &texels, &pitch) != 0) return false;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        SDL_UnlockTexture(texture);
        return false;
    }
    const auto* first = static_cast<const std::uint8_t*>(texels) +
                        static_cast<std::ptrdiff_t>(source.y) * pitch + source.x * 4;
    auto* target = static_cast<std::uint8_t*>(surface->pixels) +
                   static_cast<std::ptrdiff_t>(drawn.y) * surface->pitch + drawn.x * 4;
    stretchLinear(first, source.w, source.h, pitch, target, drawn.w, drawn.h, surface->pitch,
                  scratch, alpha);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UnlockTexture(texture);
    return true;
}

void blendOntoWindow(SDL_Renderer* renderer, const DrawCommand& command) {
    SDL_Surface* surface = windowPixels(renderer);
    if (surface == nullptr) return;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    blendOverlay(*command.overlay, surface->pixels, surface->w, surface->h, surface->pitch,
                 command.overlayX, command.overlayY);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
}

}  // namespace

bool UiRenderer::coveringCommand(std::size_t& index) const {
    for (std::size_t i = commands.size(); i-- > 0;) {
        const DrawCommand& command = commands[i];
        if (!command.replace || command.scissor.w > 0 || command.overlay != nullptr) continue;
        // Each quad is six vertices; the first is its top left corner, the third its bottom right.
        for (std::uint32_t q = 0; q + 6 <= command.vertexCount; q += 6) {
            const UiVertex& topLeft = vertices[command.firstVertex + q];
            const UiVertex& bottomRight = vertices[command.firstVertex + q + 2];
            if (topLeft.x <= 0 && topLeft.y <= 0 && bottomRight.x >= frameWidth &&
                bottomRight.y >= frameHeight) {
                index = i;
                return true;
            }
        }
    }
    return false;
}

std::size_t UiRenderer::firstShownCommand() const {
    std::size_t index = 0;
    return coveringCommand(index) ? index : 0;
}

void UiRenderer::flush(SDL_Renderer* renderer, SDL_Texture* atlas) const {
    flushUpTo(renderer, atlas, commands.size());
}

void UiRenderer::flushUpTo(SDL_Renderer* renderer, SDL_Texture* atlas, std::size_t end) const {
    if (renderer == nullptr) return;
    SDL_RenderSetClipRect(renderer, nullptr);
    // On the software back end the window's background colour under the backdrop's picture
    // costs as much as the picture itself, and so does the clear under it.
    std::size_t first = 0;
    if (!coveringCommand(first) || first >= end || atlas == nullptr) {
        first = 0;
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
    }
    if (atlas == nullptr) return;
    submit(renderer, atlas, first, end);
}

void UiRenderer::submit(SDL_Renderer* renderer, SDL_Texture* atlas, std::size_t from,
                        std::size_t to, const PixelRect& within) const {
    if (renderer == nullptr || atlas == nullptr) return;
    int atlasW = 0, atlasH = 0;
    SDL_Surface* pixels = nullptr;  // where the CPU draws what it draws itself
    if (blendsOnCpu && SDL_QueryTexture(atlas, nullptr, nullptr, &atlasW, &atlasH) == 0) {
        pixels = windowPixels(renderer);
    }
    std::vector<UiVertex> picked;  // with `within`: the command's quads that reach into it
    for (std::size_t i = from; i < std::min(to, commands.size()); ++i) {
        const DrawCommand& command = commands[i];
        if (command.overlay != nullptr) {
            blendOntoWindow(renderer, command);
            continue;
        }
        const UiVertex* first = &vertices[command.firstVertex];
        int count = static_cast<int>(command.vertexCount);
        if (within.w > 0) {
            picked.clear();
            for (std::uint32_t q = 0; q + 6 <= command.vertexCount; q += 6) {
                const UiVertex* quad = first + q;
                if (overlaps(quadArea(quad, command.scissor, frameWidth, frameHeight), within)) {
                    picked.insert(picked.end(), quad, quad + 6);
                }
            }
            if (picked.empty()) continue;
            first = picked.data();
            count = static_cast<int>(picked.size());
        }
        SDL_Rect clip{0, 0, pixels != nullptr ? pixels->w : 0, pixels != nullptr ? pixels->h : 0};
        if (command.scissor.w > 0) {
            // Clip to the frame as well: SDL refuses nothing, but a scissor outside the target
            // must not reach the back end.
            const int x0 = std::clamp(command.scissor.x, 0, frameWidth);
            const int y0 = std::clamp(command.scissor.y, 0, frameHeight);
            const int x1 = std::clamp(command.scissor.x + command.scissor.w, 0, frameWidth);
            const int y1 = std::clamp(command.scissor.y + command.scissor.h, 0, frameHeight);
            if (x1 <= x0 || y1 <= y0) continue;
            const SDL_Rect scissor{x0, y0, x1 - x0, y1 - y0};
            SDL_RenderSetClipRect(renderer, &scissor);
            SDL_IntersectRect(&scissor, &clip, &clip);
        } else {
            SDL_RenderSetClipRect(renderer, nullptr);
        }
        // SDL takes a texture's blend mode when the draw is queued.
        if (command.texture != nullptr) {
            SDL_SetTextureBlendMode(command.texture,
                                    command.replace ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        }
        // SDL copies the vertices when the draw is queued.
        const auto queue = [&](const UiVertex* from, int n) {
            if (n <= 0) return;
            SDL_RenderGeometryRaw(renderer, command.texture != nullptr ? command.texture : atlas,
                                  &from->x, sizeof(UiVertex),
                                  reinterpret_cast<const SDL_Color*>(&from->r), sizeof(UiVertex),
                                  &from->u, sizeof(UiVertex), n, nullptr, 0, 0);
        };
        // What the CPU draws itself: the atlas's solid quads, and pictures stretched without a
        // scissor: opaque ones drawn in place (the backdrop's) and those at part alpha drawn
        // blended (the cross-fade).
        const bool picture = command.texture != nullptr;
        if (pixels == nullptr || (picture && command.scissor.w > 0)) {
            queue(first, count);
            continue;
        }
        // Runs of the other quads go to SDL between them, drawn before each of those, so the
        // order stays.
        int run = 0;
        for (int q = 0; q + 6 <= count; q += 6) {
            const UiVertex* quad = first + q;
            SDL_Rect fill{}, source{}, drawn{};
            const bool here =
                !picture ? quadIsFill(quad, atlasW, atlasH, fill)
                : command.replace
                    ? quadIsStretchedCopy(quad, command.texture, pixels, source, drawn)
                    : quadIsStretchedBlend(quad, command.texture, pixels, source, drawn);
            if (!here) continue;
            queue(first + run, q - run);
            run = q;
            SDL_RenderFlush(renderer);  // nothing to do when nothing is queued
            if (!picture) {
                fillOntoWindow(pixels, quad[0], fill, clip);
                run = q + 6;
            } else if (stretchOntoWindow(pixels, command.texture, source, drawn, quad[0].a,
                                         stretchScratch_)) {
                run = q + 6;
            }
        }
        queue(first + run, count - run);
    }
    SDL_RenderSetClipRect(renderer, nullptr);
}

}  // namespace launcher
