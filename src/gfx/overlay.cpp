#include "gfx/overlay.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define BRICKWALD_OVERLAY_SSE2 1
#endif

namespace launcher {

namespace {

// SDL's pixel-alpha blit of an RGBA picture onto XRGB adds (s - d) * a >> 8 to each channel in
// two packed halves and copies s where a is 255. Per channel that is exactly
// (d * (256 - m) + s * m) >> 8 with m = a, or 256 where a is 255; the sum stays under 65536.
inline std::uint32_t blendPixel(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t a = s >> 24;
    const std::uint32_t m = a == 255 ? 256 : a;
    std::uint32_t out = d & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t sc = (s >> shift) & 0xFF;
        const std::uint32_t dc = (d >> shift) & 0xFF;
        out |= ((dc * (256 - m) + sc * m) >> 8) << shift;
    }
    return out;
}

// x / 255 for 0 <= x <= 255 * 255, as SDL's modulated blend divides.
inline std::uint32_t div255(std::uint32_t x) {
    return (x + 1 + (x >> 8)) >> 8;
}

// The blend of a black pixel of alpha a: (d * (256 - m)) >> 8, m as in blendPixel.
inline std::uint32_t shadePixel(std::uint32_t a, std::uint32_t d) {
    const std::uint32_t rest = a == 255 ? 0 : 256 - a;
    std::uint32_t out = d & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        out |= ((((d >> shift) & 0xFF) * rest) >> 8) << shift;
    }
    return out;
}

inline std::uint32_t darkenPixel(std::uint32_t keep, std::uint32_t d) {
    std::uint32_t out = d & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        out |= div255(keep * ((d >> shift) & 0xFF)) << shift;
    }
    return out;
}

#if BRICKWALD_OVERLAY_SSE2
// Two pixels as eight 16-bit channels: (d * (256 - m) + s * m) >> 8.
inline __m128i blendHalf(__m128i s, __m128i d) {
    __m128i a = _mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3));
    a = _mm_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 3));
    const __m128i opaque = _mm_cmpeq_epi16(a, _mm_set1_epi16(255));
    const __m128i m = _mm_sub_epi16(a, opaque);  // 255 -> 256: the mask is -1
    const __m128i rest = _mm_sub_epi16(_mm_set1_epi16(256), m);
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(d, rest), _mm_mullo_epi16(s, m)), 8);
}

// Four pixels of `d` (16-bit channels in lo and hi) written back with the padding bytes of d.
inline void storeColours(std::uint32_t* dst, __m128i d, __m128i lo, __m128i hi) {
    const __m128i padding = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i out = _mm_or_si128(_mm_andnot_si128(padding, _mm_packus_epi16(lo, hi)),
                                     _mm_and_si128(padding, d));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), out);
}

// Four bytes as four pixels, each byte in all four 8-bit lanes of its pixel.
inline __m128i spreadBytes(const std::uint8_t* bytes) {
    std::uint32_t four = 0;
    std::memcpy(&four, bytes, 4);
    __m128i k = _mm_cvtsi32_si128(static_cast<int>(four));
    k = _mm_unpacklo_epi8(k, k);
    return _mm_unpacklo_epi16(k, k);
}

// Two pixels of 16-bit channels: (d * (256 - m)) >> 8 with m = a, or 256 where a is 255.
inline __m128i shadeHalf(__m128i a, __m128i d) {
    const __m128i opaque = _mm_cmpeq_epi16(a, _mm_set1_epi16(255));
    const __m128i rest = _mm_add_epi16(_mm_sub_epi16(_mm_set1_epi16(256), a), opaque);  // 255: 0
    return _mm_srli_epi16(_mm_mullo_epi16(d, rest), 8);
}

// Eight 16-bit lanes of at most 255 * 255, each divided by 255 (as div255).
inline __m128i div255Lanes(__m128i x) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)),
                          8);
}

inline __m128i darkenHalf(__m128i keep, __m128i d) {
    return div255Lanes(_mm_mullo_epi16(d, keep));
}

// Four pixels (16-bit channels in lo and hi) written with the padding byte 0, as SDL writes an
// XRGB pixel it blends.
inline void storeWithoutPadding(std::uint32_t* dst, __m128i lo, __m128i hi) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                     _mm_and_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(0x00FFFFFF)));
}
#endif

void blendRow(const std::uint32_t* src, std::uint32_t* dst, int n) {
    int i = 0;
#if BRICKWALD_OVERLAY_SSE2
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        storeColours(dst + i, d, blendHalf(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero)),
                     blendHalf(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero)));
    }
#endif
    for (; i < n; ++i)
        dst[i] = blendPixel(src[i], dst[i]);
}

// A row under one byte per pixel: the picture's alpha (shade) or how much stays (darken).
template <bool shade>
void byteRow(const std::uint8_t* bytes, std::uint32_t* dst, int n) {
    int i = 0;
#if BRICKWALD_OVERLAY_SSE2
    const __m128i zero = _mm_setzero_si128();
    const auto half = [](__m128i k, __m128i d) {
        return shade ? shadeHalf(k, d) : darkenHalf(k, d);
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i k = spreadBytes(bytes + i);
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        storeColours(dst + i, d, half(_mm_unpacklo_epi8(k, zero), _mm_unpacklo_epi8(d, zero)),
                     half(_mm_unpackhi_epi8(k, zero), _mm_unpackhi_epi8(d, zero)));
    }
#endif
    for (; i < n; ++i)
        dst[i] = shade ? shadePixel(bytes[i], dst[i]) : darkenPixel(bytes[i], dst[i]);
}

// width * height, or 0 when a size is not positive.
std::size_t pixelCount(int width, int height) {
    return width > 0 && height > 0
               ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height)
               : 0;
}

}  // namespace

Overlay makeBlendOverlay(int width, int height, std::vector<std::uint32_t> rgba) {
    Overlay overlay;
    const std::size_t n = pixelCount(width, height);
    if (n == 0 || rgba.size() < n) return overlay;
    overlay.width = width;
    overlay.height = height;
    // RGBA in memory: the colour is the three low bytes of each value.
    const bool black = std::all_of(rgba.begin(), rgba.begin() + static_cast<std::ptrdiff_t>(n),
                                   [](std::uint32_t p) {
                                       std::uint8_t c[4];
                                       std::memcpy(c, &p, 4);
                                       return c[0] == 0 && c[1] == 0 && c[2] == 0;
                                   });
    if (black) {
        overlay.kind = Overlay::Kind::shade;
        overlay.keep.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            std::uint8_t c[4];
            std::memcpy(c, &rgba[i], 4);
            overlay.keep[i] = c[3];
        }
        return overlay;
    }
    overlay.kind = Overlay::Kind::blend;
    overlay.pixels = std::move(rgba);
    overlay.pixels.resize(n);
    for (std::uint32_t& pixel : overlay.pixels) {
        std::uint8_t p[4];
        std::memcpy(p, &pixel, 4);
        pixel = static_cast<std::uint32_t>(p[3]) << 24 | static_cast<std::uint32_t>(p[0]) << 16 |
                static_cast<std::uint32_t>(p[1]) << 8 | p[2];
    }
    return overlay;
}

Overlay makeDarkenOverlay(int width, int height, std::span<const std::uint8_t> rgba,
                          std::uint8_t alpha) {
    Overlay overlay;
    const std::size_t n = pixelCount(width, height);
    if (n == 0 || rgba.size() / 4 < n) return overlay;
    overlay.kind = Overlay::Kind::darken;
    overlay.width = width;
    overlay.height = height;
    overlay.keep.resize(n);
    // SDL first scales the picture's alpha by the draw's (dividing by 255); black stays black.
    for (std::size_t i = 0; i < n; ++i) {
        overlay.keep[i] = static_cast<std::uint8_t>(255 - rgba[i * 4 + 3] * alpha / 255);
    }
    return overlay;
}

void blendFill(void* target, int pitch, int x, int y, int w, int h, std::uint8_t r, std::uint8_t g,
               std::uint8_t b, std::uint8_t a) {
    if (target == nullptr || w <= 0 || h <= 0) return;
    const std::uint32_t rest = 255u - a;
    // The colour's share, as SDL premultiplies it once for the whole rectangle.
    const std::uint32_t pr = r * std::uint32_t{a} / 255;
    const std::uint32_t pg = g * std::uint32_t{a} / 255;
    const std::uint32_t pb = b * std::uint32_t{a} / 255;
    const std::uint32_t colour = pr << 16 | pg << 8 | pb;
    auto* rows = static_cast<std::uint8_t*>(target);
    for (int row = y; row < y + h; ++row) {
        auto* dst =
            reinterpret_cast<std::uint32_t*>(rows + static_cast<std::ptrdiff_t>(row) * pitch) + x;
        int i = 0;
        if (a == 255) {
            std::fill(dst, dst + w, colour);
            continue;
        }
#if BRICKWALD_OVERLAY_SSE2
        const __m128i zero = _mm_setzero_si128();
        const __m128i keep = _mm_set1_epi16(static_cast<short>(rest));
        const __m128i add = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour)), zero);
        const auto half = [&](__m128i d) { return _mm_add_epi16(darkenHalf(keep, d), add); };
        for (; i + 4 <= w; i += 4) {
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
            storeWithoutPadding(dst + i, half(_mm_unpacklo_epi8(d, zero)),
                                half(_mm_unpackhi_epi8(d, zero)));
        }
#endif
        for (; i < w; ++i) {
            const std::uint32_t d = dst[i];
            dst[i] = (div255(((d >> 16) & 0xFF) * rest) + pr) << 16 |
                     (div255(((d >> 8) & 0xFF) * rest) + pg) << 8 |
                     (div255((d & 0xFF) * rest) + pb);
        }
    }
}

void blendRgbaRow(const std::uint32_t* rgba, std::uint32_t* target, int n, std::uint8_t alpha) {
    int i = 0;
#if BRICKWALD_OVERLAY_SSE2
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i mod = _mm_set1_epi16(alpha);
    // Two pixels: s as R, G, B, A and d as B, G, R, X in 16-bit lanes. A colour times an alpha
    // of 255 divided by 255 is the colour, so the premultiplying needs no test.
    const auto half = [&](__m128i s, __m128i d) {
        s = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 0, 1, 2)),
                                _MM_SHUFFLE(3, 0, 1, 2));
        __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)),
                                        _MM_SHUFFLE(3, 3, 3, 3));
        a = div255Lanes(_mm_mullo_epi16(a, mod));
        const __m128i c = div255Lanes(_mm_mullo_epi16(s, a));
        return _mm_add_epi16(c, div255Lanes(_mm_mullo_epi16(d, _mm_sub_epi16(full, a))));
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgba + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + i));
        storeWithoutPadding(target + i,
                            half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero)),
                            half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero)));
    }
#endif
    for (; i < n; ++i) {
        std::uint8_t s[4];
        std::memcpy(s, rgba + i, 4);
        // A colour times an alpha of 255, divided by 255, is the colour: no test needed.
        const std::uint32_t a = div255(s[3] * std::uint32_t{alpha});
        const std::uint32_t d = target[i];
        const std::uint32_t rest = 255 - a;
        target[i] = (div255(s[0] * a) + div255(((d >> 16) & 0xFF) * rest)) << 16 |
                    (div255(s[1] * a) + div255(((d >> 8) & 0xFF) * rest)) << 8 |
                    (div255(s[2] * a) + div255((d & 0xFF) * rest));
    }
}

namespace {

constexpr int kFracOne = 128;  // SDL's 7-bit fractions

// SDL's fixed-point start and step of a stretch from n source to m destination pixels (16.16),
// and how many destination pixels at each end hold the edge.
struct StretchAxis {
    int start = 0;
    int step = 0;
    int leftPad = 0;
    int rightPad = 0;
};
StretchAxis stretchAxis(int sourceCount, int targetCount) {
    StretchAxis axis;
    axis.step = static_cast<int>((static_cast<std::uint32_t>(sourceCount) << 16) /
                                 static_cast<std::uint32_t>(targetCount));
    const std::int64_t half = std::int64_t{axis.step} * 0x8000;
    axis.start = static_cast<int>((half + 0x8000) >> 16) - 0x8000;
    int sum = axis.start;
    for (int i = 0; i < targetCount; ++i, sum += axis.step) {
        if (sum < 0) {
            ++axis.leftPad;
        } else if (static_cast<int>(static_cast<std::uint32_t>(sum) >> 16) > sourceCount - 2) {
            ++axis.rightPad;
        }
    }
    return axis;
}

int fraction(int fixedPoint) {
    return static_cast<int>((static_cast<std::uint32_t>(fixedPoint) >> 9) & 0x7F);
}
int sourceIndex(int fixedPoint) {
    return static_cast<int>(static_cast<std::uint32_t>(fixedPoint) >> 16);
}

}  // namespace

void stretchLinear(const void* src, int srcW, int srcH, int srcPitch, void* dst, int dstW, int dstH,
                   int dstPitch, StretchScratch& scratch, std::uint8_t blendAlpha) {
    if (src == nullptr || dst == nullptr || srcW < 2 || srcH < 1 || dstW < 1 || dstH < 1) return;
    const StretchAxis across = stretchAxis(srcW, dstW);
    const StretchAxis down = stretchAxis(srcH, dstH);
    // Per destination column: the left source column and the right one's weight. Held edges
    // take column 0 at weight 0, or column srcW - 2 at full weight.
    std::vector<int>& columns = scratch.columns;
    std::vector<int>& weights = scratch.weights;
    columns.resize(static_cast<std::size_t>(dstW));
    weights.resize(static_cast<std::size_t>(dstW));
    {
        int sum = across.start + across.leftPad * across.step;
        for (int x = 0; x < dstW; ++x) {
            if (x < across.leftPad) {
                columns[x] = 0;
                weights[x] = 0;
            } else if (x >= dstW - across.rightPad) {
                columns[x] = srcW - 2;
                weights[x] = kFracOne;
            } else {
                columns[x] = sourceIndex(sum);
                weights[x] = fraction(sum);
                sum += across.step;
            }
        }
    }
    // The two source rows mixed, four 16-bit channels a column, for every column: a destination
    // pixel reads columns c and c + 1 (c at most srcW - 2) in one load.
    scratch.mixed.resize(static_cast<std::size_t>(srcW) * 4);
    if (blendAlpha < 255) scratch.blended.resize(static_cast<std::size_t>(dstW));
    const auto* source = static_cast<const std::uint8_t*>(src);
    auto* target = static_cast<std::uint8_t*>(dst);
    int sumDown = down.start;
    for (int y = 0; y < dstH; ++y) {
        const bool inside = !(y < down.leftPad || y > dstH - 1 - down.rightPad);
        const int index = inside ? sourceIndex(sumDown) : (y < down.leftPad ? 0 : srcH - 1);
        const int f = inside ? fraction(sumDown) : 0;
        sumDown += down.step;
        const auto* r0 =
            reinterpret_cast<const std::uint8_t*>(source + std::ptrdiff_t(index) * srcPitch);
        const auto* r1 = inside ? r0 + srcPitch : r0;
        const int keep = kFracOne - f;
        std::uint16_t* mixed = scratch.mixed.data();
        int c = 0;
#if BRICKWALD_OVERLAY_SSE2
        {
            const __m128i zero = _mm_setzero_si128();
            const __m128i k = _mm_set1_epi16(static_cast<short>(keep));
            const __m128i g = _mm_set1_epi16(static_cast<short>(f));
            for (; c + 4 <= srcW; c += 4) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + c * 4));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + c * 4));
                const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), k),
                                                 _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), g));
                const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), k),
                                                 _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), g));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(mixed + c * 4), lo);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(mixed + c * 4 + 8), hi);
            }
        }
#endif
        for (; c < srcW; ++c) {
            for (int ch = 0; ch < 4; ++ch) {
                mixed[c * 4 + ch] =
                    static_cast<std::uint16_t>(r0[c * 4 + ch] * keep + r1[c * 4 + ch] * f);
            }
        }
        auto* out = reinterpret_cast<std::uint32_t*>(target + std::ptrdiff_t(y) * dstPitch);
        std::uint32_t* stretched = blendAlpha < 255 ? scratch.blended.data() : out;
        int x = 0;
#if BRICKWALD_OVERLAY_SSE2
        const auto pixel = [&](int at) {
            const __m128i v =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(mixed + columns[at] * 4));
            const __m128i pairs = _mm_unpacklo_epi16(v, _mm_srli_si128(v, 8));
            const int w = weights[at];
            const __m128i weight = _mm_set1_epi32((w << 16) | (kFracOne - w));
            return _mm_srli_epi32(_mm_madd_epi16(pairs, weight), 14);
        };
        for (; x + 4 <= dstW; x += 4) {
            const __m128i a = _mm_packs_epi32(pixel(x), pixel(x + 1));
            const __m128i b = _mm_packs_epi32(pixel(x + 2), pixel(x + 3));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(stretched + x), _mm_packus_epi16(a, b));
        }
#endif
        for (; x < dstW; ++x) {
            const std::uint16_t* v = mixed + columns[x] * 4;
            const int w = weights[x];
            std::uint8_t bytes[4];
            for (int ch = 0; ch < 4; ++ch) {
                bytes[ch] =
                    static_cast<std::uint8_t>((v[ch] * (kFracOne - w) + v[ch + 4] * w) >> 14);
            }
            std::memcpy(stretched + x, bytes, 4);
        }
        if (blendAlpha < 255) blendRgbaRow(scratch.blended.data(), out, dstW, blendAlpha);
    }
}

void blendOverlay(const Overlay& overlay, void* target, int targetW, int targetH, int pitch, int x,
                  int y) {
    if (!overlay.valid() || target == nullptr) return;
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    const int right = std::min(x + overlay.width, targetW);
    const int bottom = std::min(y + overlay.height, targetH);
    if (right <= left || bottom <= top) return;
    const int n = right - left;
    auto* rows = static_cast<std::uint8_t*>(target);
    for (int row = top; row < bottom; ++row) {
        auto* dst =
            reinterpret_cast<std::uint32_t*>(rows + static_cast<std::ptrdiff_t>(row) * pitch) +
            left;
        const std::size_t from = static_cast<std::size_t>(row - y) * overlay.width + (left - x);
        if (overlay.kind == Overlay::Kind::blend) {
            blendRow(overlay.pixels.data() + from, dst, n);
        } else if (overlay.kind == Overlay::Kind::shade) {
            byteRow<true>(overlay.keep.data() + from, dst, n);
        } else {
            byteRow<false>(overlay.keep.data() + from, dst, n);
        }
    }
}

}  // namespace launcher
