// Image decoding and encoding through stb_image and stb_image_write; this file holds the one copy
// of both libraries' implementations in the program. Before stb_image decodes a picture, its
// image data is inflated once into a small scratch buffer and counted: stb_image inflates all of
// it into memory, however far past the picture's size it goes.
#include "base/image.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#endif
#include <stb_image.h>
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace launcher {

namespace {

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

// Bytes of inflated image data a picture of this header needs: each row (of each interlace
// pass) is a filter byte and its packed pixels. 0 for a colour type or depth PNG does not have.
std::uint64_t pngDataSize(std::uint64_t width, std::uint64_t height, int depth, int colourType,
                          bool interlaced) {
    // Samples a pixel by colour type: grey, -, RGB, palette index, grey and alpha, -, RGBA.
    static const int channelsOf[7] = {1, 0, 3, 1, 2, 0, 4};
    const int channels = colourType >= 0 && colourType < 7 ? channelsOf[colourType] : 0;
    if (channels == 0) return 0;
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) return 0;
    // Larger pictures are refused by the decoder (and their sums could overflow here).
    if (width > (1u << 24) || height > (1u << 24)) return 0;
    const std::uint64_t bitsPerPixel = std::uint64_t(channels) * depth;
    auto rows = [bitsPerPixel](std::uint64_t w, std::uint64_t h) -> std::uint64_t {
        if (w == 0 || h == 0) return 0;
        return h * (1 + (w * bitsPerPixel + 7) / 8);
    };
    if (!interlaced) return rows(width, height);
    // Adam7: seven passes over the pixels at these offsets and steps.
    static const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                     {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::uint64_t total = 0;
    for (const auto& pass : passes) {
        const std::uint64_t x0 = pass[0], y0 = pass[1], dx = pass[2], dy = pass[3];
        const std::uint64_t w = width > x0 ? (width - x0 + dx - 1) / dx : 0;
        const std::uint64_t h = height > y0 ? (height - y0 + dy - 1) / dy : 0;
        total += rows(w, h);
    }
    return total;
}

// False when the picture's image data (its IDAT chunks) inflates to more bytes than its header's
// size needs. Inflates through a 16 KiB buffer, so memory stays bounded whatever the data holds.
// Anything else that is wrong with the file is left for the decoder to refuse.
bool pngDataFitsItsSize(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 8) return true;
    std::size_t pos = 8;
    std::uint64_t needed = 0;
    bool headerSeen = false;
    bool rawDeflate = false;  // Apple's "CgBI" variant stores the data without the zlib header
    bool started = false;
    bool ended = false;
    std::size_t headerLeft = 2;  // bytes of the zlib header still to skip
    std::uint64_t inflated = 0;
    z_stream stream{};
    bool fits = true;
    std::uint8_t scratch[16384];
    while (fits && !ended && bytes.size() - pos >= 12) {
        const std::uint32_t length = bigEndian32(bytes.data() + pos);
        if (length > bytes.size() - pos - 12) break;
        const std::uint8_t* type = bytes.data() + pos + 4;
        const std::uint8_t* data = type + 4;
        pos += 12 + std::size_t(length);
        if (std::memcmp(type, "CgBI", 4) == 0) rawDeflate = true;
        if (std::memcmp(type, "IHDR", 4) == 0 && length >= 13 && !headerSeen) {
            headerSeen = true;
            needed = pngDataSize(bigEndian32(data), bigEndian32(data + 4), data[8], data[9],
                                 data[12] != 0);
        }
        if (std::memcmp(type, "IEND", 4) == 0) break;
        if (std::memcmp(type, "IDAT", 4) != 0 || !headerSeen || needed == 0) continue;
        if (!started) {
            // The zlib header is skipped and the raw stream inflated: the Adler-32 check at its
            // end, which stb_image does not make, must not refuse anything here.
            if (rawDeflate) headerLeft = 0;
            if (inflateInit2(&stream, -15) != Z_OK) return true;
            started = true;
        }
        const std::size_t skip = std::min<std::size_t>(headerLeft, length);
        headerLeft -= skip;
        stream.next_in = const_cast<Bytef*>(data + skip);
        stream.avail_in = static_cast<uInt>(length - skip);
        bool damaged = false;
        for (;;) {
            stream.next_out = scratch;
            stream.avail_out = sizeof scratch;
            const int status = inflate(&stream, Z_NO_FLUSH);
            inflated += sizeof scratch - stream.avail_out;
            if (inflated > needed) {
                fits = false;
                break;
            }
            if (status == Z_STREAM_END) {
                ended = true;
                break;
            }
            if (status != Z_OK && status != Z_BUF_ERROR) {
                damaged = true;  // the decoder refuses it
                break;
            }
            // This chunk is used up and nothing waits to come out: on to the next one.
            if (status == Z_BUF_ERROR || (stream.avail_in == 0 && stream.avail_out > 0)) break;
        }
        if (damaged) break;
    }
    if (started) inflateEnd(&stream);
    return fits;
}

Image decode(std::span<const std::uint8_t> bytes, bool report) {
    Image image;
    if (bytes.empty()) return image;
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        if (report) std::fprintf(stderr, "[ui] PNG decode failed: %s\n", "file too large");
        return image;
    }
    if (!pngDataFitsItsSize(bytes)) {
        if (report) {
            std::fprintf(stderr, "[ui] PNG decode failed: %s\n",
                         "its image data is larger than the picture");
        }
        return image;
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width,
                                          &height, &channels, 4);
    if (data == nullptr) {
        if (report) std::fprintf(stderr, "[ui] PNG decode failed: %s\n", stbi_failure_reason());
        return image;
    }
    image.width = width;
    image.height = height;
    image.pixels.assign(data, data + static_cast<std::size_t>(width) * height * 4);
    stbi_image_free(data);
    return image;
}

}  // namespace

Image decodePng(std::span<const std::uint8_t> bytes) {
    return decode(bytes, true);
}

Image decodePngQuietly(std::span<const std::uint8_t> bytes) {
    return decode(bytes, false);
}

bool hasPngSignature(std::span<const std::uint8_t> bytes) {
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes.size() >= 8 && std::memcmp(bytes.data(), signature, 8) == 0;
}

bool readPngSize(std::span<const std::uint8_t> bytes, int& width, int& height) {
    if (!hasPngSignature(bytes) || bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        return false;
    }
    int channels = 0;
    return stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                                 &channels) != 0;
}

std::string encodePng(int width, int height, const std::uint8_t* rgba) {
    if (width <= 0 || height <= 0 || rgba == nullptr) return {};
    int length = 0;
    unsigned char* png = stbi_write_png_to_mem(rgba, width * 4, width, height, 4, &length);
    if (png == nullptr) return {};
    std::string out(reinterpret_cast<const char*>(png), static_cast<std::size_t>(length));
    STBIW_FREE(png);
    return out;
}

}  // namespace launcher
