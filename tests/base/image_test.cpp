// PNG decoding: 8-bit palette pictures (the launcher's own take a path of their own) give the
// same pixels as the same picture stored as RGBA, whatever their filters, transparency and chunk
// layout; and what that path does not expect is still decoded or refused as before.
#include "base/image.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace launcher {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void chunk(Bytes& out, const char* type, const Bytes& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

Bytes deflated(const Bytes& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9), Z_OK);
    out.resize(size);
    return out;
}

// The picture of the test: indices from the position, a palette of `colours` entries.
struct Picture {
    int width = 0;
    int height = 0;
    int colours = 0;
    int transparent = 0;  // entries of the tRNS chunk
    std::uint8_t index(int x, int y) const {
        return static_cast<std::uint8_t>((x * 7 + y * 13 + (x * y) % 5) % colours);
    }
    std::uint8_t channel(int entry, int c) const {
        return static_cast<std::uint8_t>((entry * (37 + c * 50) + c * 11) % 256);
    }
    std::uint8_t alpha(int entry) const {
        return entry < transparent ? static_cast<std::uint8_t>((entry * 97) % 256) : 255;
    }
};

Bytes header(int width, int height, int colourType) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    put32(ihdr, static_cast<std::uint32_t>(width));
    put32(ihdr, static_cast<std::uint32_t>(height));
    ihdr.insert(ihdr.end(), {8, static_cast<std::uint8_t>(colourType), 0, 0, 0});
    chunk(out, "IHDR", ihdr);
    return out;
}

// The palette form: row y filtered with filters[y % size]; the image data cut into IDAT chunks
// of `piece` bytes (1 cuts the zlib header in two).
Bytes palettePng(const Picture& p, const std::vector<int>& filters, std::size_t piece,
                 std::size_t extraZeros = 0) {
    Bytes out = header(p.width, p.height, 3);
    Bytes plte;
    for (int e = 0; e < p.colours; ++e) {
        for (int c = 0; c < 3; ++c)
            plte.push_back(p.channel(e, c));
    }
    chunk(out, "PLTE", plte);
    if (p.transparent > 0) {
        Bytes trns;
        for (int e = 0; e < p.transparent; ++e)
            trns.push_back(p.alpha(e));
        chunk(out, "tRNS", trns);
    }
    Bytes raw;
    std::vector<int> previous(p.width, 0);
    for (int y = 0; y < p.height; ++y) {
        const int filter = filters[static_cast<std::size_t>(y) % filters.size()];
        raw.push_back(static_cast<std::uint8_t>(filter));
        std::vector<int> line(p.width);
        for (int x = 0; x < p.width; ++x)
            line[x] = p.index(x, y);
        for (int x = 0; x < p.width; ++x) {
            const int left = x > 0 ? line[x - 1] : 0;
            const int up = y > 0 ? previous[x] : 0;
            const int upLeft = x > 0 && y > 0 ? previous[x - 1] : 0;
            int predicted = 0;
            if (filter == 1) predicted = left;
            if (filter == 2) predicted = up;
            if (filter == 3) predicted = (left + up) / 2;
            if (filter == 4) {
                const int base = left + up - upLeft;
                const int pa = std::abs(base - left), pb = std::abs(base - up),
                          pc = std::abs(base - upLeft);
                predicted = pa <= pb && pa <= pc ? left : (pb <= pc ? up : upLeft);
            }
            raw.push_back(static_cast<std::uint8_t>((line[x] - predicted) & 0xFF));
        }
        previous = line;
    }
    raw.insert(raw.end(), extraZeros, 0);
    const Bytes data = deflated(raw);
    for (std::size_t at = 0; at < data.size(); at += piece)
        chunk(out, "IDAT",
              Bytes(data.begin() + static_cast<std::ptrdiff_t>(at),
                    data.begin() + static_cast<std::ptrdiff_t>(std::min(at + piece, data.size()))));
    chunk(out, "IEND", {});
    return out;
}

// The same pixels as an RGBA picture, unfiltered.
Bytes rgbaPng(const Picture& p) {
    Bytes out = header(p.width, p.height, 6);
    Bytes raw;
    for (int y = 0; y < p.height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < p.width; ++x) {
            const int e = p.index(x, y);
            raw.insert(raw.end(), {p.channel(e, 0), p.channel(e, 1), p.channel(e, 2), p.alpha(e)});
        }
    }
    chunk(out, "IDAT", deflated(raw));
    chunk(out, "IEND", {});
    return out;
}

TEST(PalettePng, DecodesAsTheSamePictureInRgba) {
    struct Case {
        Picture picture;
        std::vector<int> filters;
        std::size_t piece;
    };
    const Case cases[] = {
        {{1, 1, 1, 0}, {0}, 1 << 20},
        {{37, 23, 200, 0}, {0, 1, 2, 3, 4}, 1 << 20},
        {{64, 64, 256, 256}, {4, 3, 2, 1, 0}, 1},  // every zlib header byte in its own chunk
        {{1280, 9, 19, 7}, {2, 4}, 300},
        {{3, 40, 5, 5}, {3}, 17},
        {{255, 3, 2, 1}, {1, 4, 2}, 1 << 20},
    };
    for (const Case& c : cases) {
        const Picture& p = c.picture;
        const Image palette = decodePng(palettePng(p, c.filters, c.piece));
        const Image rgba = decodePng(rgbaPng(p));
        ASSERT_EQ(rgba.width, p.width);
        EXPECT_EQ(palette.width, p.width) << p.width << " x " << p.height;
        EXPECT_EQ(palette.height, p.height);
        EXPECT_TRUE(palette.pixels == rgba.pixels)
            << p.width << " x " << p.height << ", " << p.colours << " colours";
    }
}

TEST(PalettePng, WhatTheShortPathDoesNotExpectIsDecodedOrRefusedAsBefore) {
    const Picture p{40, 30, 16, 3};
    const Image rgba = decodePng(rgbaPng(p));
    // An index outside the palette: stb_image decides (it decodes it).
    Bytes outside;
    {
        // The palette cut to 8 entries: indices 8 to 15 lie outside it.
        Bytes cut = header(p.width, p.height, 3);
        Bytes plte;
        for (int e = 0; e < 8; ++e) {
            for (int c = 0; c < 3; ++c)
                plte.push_back(p.channel(e, c));
        }
        chunk(cut, "PLTE", plte);
        const Bytes full = palettePng(p, {0}, 1 << 20);
        // The full file's image data and end, after its own header, palette and tRNS chunks.
        const std::size_t after = 8 + 25 + 12 + 16 * 3 + 12 + 3;
        cut.insert(cut.end(), full.begin() + static_cast<std::ptrdiff_t>(after), full.end());
        outside = cut;
    }
    testing::internal::CaptureStderr();
    const Image decoded = decodePng(outside);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(decoded.width, p.width);  // stb_image's own reading of such a file

    // Image data past the picture's rows is refused with the size check's reason.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(decodePng(palettePng(p, {0}, 1 << 20, 1 << 16)).empty());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("larger than the picture"),
              std::string::npos);
    // Data cut short: refused.
    Bytes shortData = palettePng(p, {1}, 1 << 20);
    shortData.erase(shortData.end() - 12 - 40, shortData.end() - 12);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(decodePng(shortData).empty());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[ui] PNG decode failed"),
              std::string::npos);
    // A filter byte no PNG has: refused.
    Bytes badFilter = palettePng(p, {5}, 1 << 20);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(decodePng(badFilter).empty());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(decodePng(palettePng(p, {0, 2}, 64)).pixels, rgba.pixels);
}

TEST(PalettePng, EmptyDataChunksAreSkippedInEveryPicture) {
    // A PNG may hold empty IDAT chunks, first of all too: the same pixels as without them.
    const Picture p{21, 11, 9, 4};
    for (const Bytes& file : {rgbaPng(p), palettePng(p, {1, 4}, 1 << 20)}) {
        const Image plain = decodePng(file);
        ASSERT_EQ(plain.width, p.width);
        // After the header (and the palette chunks): an empty IDAT before the first real one.
        const auto firstData =
            std::search(file.begin(), file.end(), std::begin("IDAT"), std::begin("IDAT") + 4) - 4;
        Bytes padded(file.begin(), firstData);
        chunk(padded, "IDAT", {});
        padded.insert(padded.end(), firstData, file.end());
        EXPECT_EQ(decodePng(padded).pixels, plain.pixels);
    }
}

TEST(ConvertOpaqueToXrgb, OpaquePicturesBecomeTheWindowsWordsOthersStayAsTheyAre) {
    Image opaque;
    opaque.width = 3;
    opaque.height = 1;
    opaque.pixels = {10, 20, 30, 255, 0, 128, 255, 255, 255, 0, 1, 255};
    ASSERT_TRUE(convertOpaqueToXrgb(opaque));
    // Blue, green, red and a zero byte: 0x00RRGGBB read as a 32-bit word on little-endian.
    EXPECT_EQ(opaque.pixels,
              (std::vector<std::uint8_t>{30, 20, 10, 0, 255, 128, 0, 0, 1, 0, 255, 0}));

    Image seeThrough = opaque;
    seeThrough.pixels = {10, 20, 30, 255, 0, 128, 255, 254, 255, 0, 1, 255};
    const std::vector<std::uint8_t> before = seeThrough.pixels;
    EXPECT_FALSE(convertOpaqueToXrgb(seeThrough));  // one pixel not quite opaque
    EXPECT_EQ(seeThrough.pixels, before);
    Image empty;
    EXPECT_FALSE(convertOpaqueToXrgb(empty));
}

}  // namespace
}  // namespace launcher
