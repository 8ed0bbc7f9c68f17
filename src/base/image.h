// Decoded pictures in memory and their PNG encoding. Pure functions, any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace launcher {

// 8-bit RGBA pixels, rows top to bottom, straight alpha. An empty image has width 0.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width x height x 4 bytes

    bool empty() const { return width <= 0 || height <= 0; }
};

// Decodes a PNG into RGBA whatever its own format. Empty input gives an empty image silently; a
// picture that cannot be decoded writes "[ui] PNG decode failed: <reason>" to standard error and
// gives an empty image.
Image decodePng(std::span<const std::uint8_t> bytes);
// The same without the message: for pictures from players and the network, whose failures the
// caller reports in its own words.
Image decodePngQuietly(std::span<const std::uint8_t> bytes);

// True when the bytes begin with the 8-byte PNG signature (the decoder's header test).
bool hasPngSignature(std::span<const std::uint8_t> bytes);
// Width and height from the PNG header, without decoding. False when the header is not a PNG
// header the decoder accepts.
bool readPngSize(std::span<const std::uint8_t> bytes, int& width, int& height);

// Rewrites an opaque image's RGBA pixels as 32-bit words 0x00RRGGBB (in memory: blue, green, red,
// 0), the window's pixel format on X11 and Windows, as a converter to that format writes them.
// False, with the image unchanged, when a pixel is not fully opaque or the image is empty.
bool convertOpaqueToXrgb(Image& image);

// Encodes RGBA pixels (stride width x 4) as PNG. Returns an empty string when encoding fails or
// the size is not positive.
std::string encodePng(int width, int height, const std::uint8_t* rgba);

}  // namespace launcher
