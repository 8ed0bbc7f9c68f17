// Image decoding and encoding through stb_image and stb_image_write; this file holds the one copy
// of both libraries' implementations in the program. Before stb_image decodes a picture, its
// image data is inflated once into a small scratch buffer and counted: stb_image inflates all of
// it into memory, however far past the picture's size it goes. The launcher's own pictures are
// mostly 8-bit palette images, which a short path of its own decodes in one pass (zlib straight
// into the rows, which bounds it by the picture's size, then the palette): the same pixels in
// about a third of the time, which the first frame waits for. Whatever that path does not expect
// goes to stb_image, which decodes or refuses it as before.
#include "base/image.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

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

// One chunk of a PNG: its length and type, its data, and its CRC after it.
struct PngChunk {
    enum class Read { whole, cut, none };
    Read read = Read::none;  // cut: its header is there, its data or CRC runs past the file's end
    std::uint32_t length = 0;
    const std::uint8_t* type = nullptr;
    const std::uint8_t* data = nullptr;
    bool is(const char* name) const { return std::memcmp(type, name, 4) == 0; }
};

// The chunk at `pos`, which moves past it when it is whole; `none` when no chunk header fits.
PngChunk nextChunk(std::span<const std::uint8_t> bytes, std::size_t& pos) {
    PngChunk chunk;
    if (pos > bytes.size() || bytes.size() - pos < 8) return chunk;
    chunk.length = bigEndian32(bytes.data() + pos);
    chunk.type = bytes.data() + pos + 4;
    chunk.data = chunk.type + 4;
    if (chunk.length > bytes.size() - pos - 8 || bytes.size() - pos - 8 - chunk.length < 4) {
        chunk.read = PngChunk::Read::cut;
        return chunk;
    }
    chunk.read = PngChunk::Read::whole;
    pos += 12 + std::size_t(chunk.length);
    return chunk;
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
    while (fits && !ended) {
        const PngChunk chunk = nextChunk(bytes, pos);
        if (chunk.read != PngChunk::Read::whole) break;
        const std::uint32_t length = chunk.length;
        const std::uint8_t* data = chunk.data;
        if (chunk.is("CgBI")) rawDeflate = true;
        if (chunk.is("IHDR") && length >= 13 && !headerSeen) {
            headerSeen = true;
            needed = pngDataSize(bigEndian32(data), bigEndian32(data + 4), data[8], data[9],
                                 data[12] != 0);
        }
        if (chunk.is("IEND")) break;
        if (!chunk.is("IDAT") || !headerSeen || needed == 0) continue;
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

// The Paeth predictor of the PNG filters.
std::uint8_t paeth(int left, int up, int upLeft) {
    const int p = left + up - upLeft;
    const int pa = std::abs(p - left);
    const int pb = std::abs(p - up);
    const int pc = std::abs(p - upLeft);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(left);
    return static_cast<std::uint8_t>(pb <= pc ? up : upLeft);
}

// An 8-bit palette PNG without interlacing, with a palette before its image data and a
// transparency chunk no longer than the palette, whose image data inflates to exactly its rows
// (each a known filter byte and indices inside the palette): into `image` as RGBA, as stb_image
// gives it. False for anything else, with `image` untouched: stb_image then decodes or refuses it.
bool decodePalettePng(std::span<const std::uint8_t> bytes, Image& image) {
    if (bytes.size() < 8 + 25 || !hasPngSignature(bytes)) return false;
    const std::uint8_t* header = bytes.data() + 8;
    if (bigEndian32(header) != 13 || std::memcmp(header + 4, "IHDR", 4) != 0) return false;
    const std::uint32_t width = bigEndian32(header + 8);
    const std::uint32_t height = bigEndian32(header + 12);
    // Depth 8, palette colours, deflate, the standard filters, no interlacing; at most 4 Mi
    // pixels, so that a header that lies makes no large buffer (the rows are written only as far
    // as the data reaches, and the pixels made only once all rows have arrived).
    if (width == 0 || height == 0 || std::uint64_t(width) * height > (1u << 22) ||
        header[16] != 8 || header[17] != 3 || header[18] != 0 || header[19] != 0 ||
        header[20] != 0) {
        return false;
    }
    const std::size_t stride = std::size_t(width) + 1;
    const std::size_t rowBytes = stride * height;
    const std::unique_ptr<std::uint8_t[]> rows(new std::uint8_t[rowBytes]);
    std::uint32_t palette[256] = {};  // RGBA in memory order
    int entries = 0;
    bool transparency = false;
    bool started = false;
    bool ended = false;
    std::size_t headerLeft = 2;  // the zlib header: checked, then skipped (stb_image checks no
                                 // Adler-32, so neither is it here)
    std::uint8_t zlibHeader[2] = {};
    z_stream stream{};
    stream.next_out = rows.get();
    stream.avail_out = static_cast<uInt>(rowBytes);
    bool ok = true;
    std::size_t pos = 8 + 25;
    while (ok && !ended) {
        const PngChunk chunk = nextChunk(bytes, pos);
        if (chunk.read != PngChunk::Read::whole) {
            ok = false;
            break;
        }
        const std::uint32_t length = chunk.length;
        const std::uint8_t* data = chunk.data;
        if (chunk.is("PLTE")) {
            if (entries != 0 || started || length == 0 || length % 3 != 0 || length > 768) {
                ok = false;
                break;
            }
            entries = static_cast<int>(length / 3);
            for (int i = 0; i < entries; ++i) {
                const std::uint8_t rgba[4] = {data[i * 3], data[i * 3 + 1], data[i * 3 + 2], 255};
                std::memcpy(&palette[i], rgba, 4);
            }
        } else if (chunk.is("tRNS")) {
            if (entries == 0 || transparency || started || length > std::uint32_t(entries)) {
                ok = false;
                break;
            }
            transparency = true;
            for (std::uint32_t i = 0; i < length; ++i)
                reinterpret_cast<std::uint8_t*>(&palette[i])[3] = data[i];
        } else if (chunk.is("IDAT")) {
            if (entries == 0) {
                ok = false;
                break;
            }
            std::size_t skip = 0;
            while (headerLeft > 0 && skip < length)
                zlibHeader[2 - headerLeft--] = data[skip++];
            if (!started && headerLeft == 0) {
                // Deflate, a window of at most 32 KiB, the check bits right, no dictionary.
                const unsigned check = zlibHeader[0] * 256u + zlibHeader[1];
                if ((zlibHeader[0] & 0x0F) != 8 || (zlibHeader[0] >> 4) > 7 || check % 31 != 0 ||
                    (zlibHeader[1] & 0x20) != 0 || inflateInit2(&stream, -15) != Z_OK) {
                    ok = false;
                    break;
                }
                started = true;
            }
            if (!started) continue;
            stream.next_in = const_cast<Bytef*>(data + skip);
            stream.avail_in = static_cast<uInt>(length - skip);
            while (stream.avail_in > 0 && !ended) {
                const int status = inflate(&stream, Z_NO_FLUSH);
                if (status == Z_STREAM_END) {
                    ended = true;
                } else if (status != Z_OK || stream.avail_out == 0) {
                    // Damaged, or more data than the rows hold: stb_image's path decides.
                    ok = false;
                    break;
                }
            }
        } else if (chunk.is("IEND") || chunk.is("CgBI")) {
            ok = false;
        }
    }
    if (started) inflateEnd(&stream);
    if (!ok || !ended || stream.avail_out != 0) return false;

    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    const std::uint8_t* previous = nullptr;
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* row = rows.get() + y * stride;
        const std::uint8_t filter = row[0];
        std::uint8_t* line = row + 1;
        switch (filter) {
            case 0:
                break;
            case 1:
                for (std::uint32_t x = 1; x < width; ++x)
                    line[x] = static_cast<std::uint8_t>(line[x] + line[x - 1]);
                break;
            case 2:
                if (previous != nullptr) {
                    for (std::uint32_t x = 0; x < width; ++x)
                        line[x] = static_cast<std::uint8_t>(line[x] + previous[x]);
                }
                break;
            case 3:
                for (std::uint32_t x = 0; x < width; ++x) {
                    const int left = x > 0 ? line[x - 1] : 0;
                    const int up = previous != nullptr ? previous[x] : 0;
                    line[x] = static_cast<std::uint8_t>(line[x] + ((left + up) >> 1));
                }
                break;
            case 4:
                for (std::uint32_t x = 0; x < width; ++x) {
                    const int left = x > 0 ? line[x - 1] : 0;
                    const int up = previous != nullptr ? previous[x] : 0;
                    const int upLeft = previous != nullptr && x > 0 ? previous[x - 1] : 0;
                    line[x] = static_cast<std::uint8_t>(line[x] + paeth(left, up, upLeft));
                }
                break;
            default:
                return false;
        }
        std::uint8_t* out = pixels.data() + std::size_t(y) * width * 4;
        for (std::uint32_t x = 0; x < width; ++x) {
            if (line[x] >= entries) return false;
            std::memcpy(out + std::size_t(x) * 4, &palette[line[x]], 4);
        }
        previous = line;
    }
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels = std::move(pixels);
    return true;
}

// What stb_image is given of a PNG: the file without its empty IDAT chunks, which a PNG may hold
// (stb_image copies an empty first one from a null buffer), in `copy` when it has any; false for a
// file whose chunk, before the end chunk, claims more bytes than follow it (which stb_image
// refuses too, but only after it has grown a buffer to the claimed size, up to 4 GiB).
bool chunksForDecoder(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& copy,
                      std::span<const std::uint8_t>& out) {
    std::size_t pos = 8;
    bool found = false;
    out = bytes;
    for (;;) {
        const std::size_t at = pos;
        const PngChunk chunk = nextChunk(bytes, pos);
        if (chunk.read == PngChunk::Read::none) break;
        if (chunk.read == PngChunk::Read::cut) return false;
        if (chunk.is("IEND")) {
            pos = at;
            break;
        }
        const bool empty = chunk.length == 0 && chunk.is("IDAT");
        if (empty && !found) {
            found = true;
            copy.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        }
        if (found && !empty) {
            copy.insert(copy.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        bytes.begin() + static_cast<std::ptrdiff_t>(pos));
        }
    }
    if (!found) return true;
    copy.insert(copy.end(), bytes.begin() + static_cast<std::ptrdiff_t>(pos), bytes.end());
    out = copy;
    return true;
}

Image decode(std::span<const std::uint8_t> file, bool report) {
    Image image;
    if (file.empty()) return image;
    if (decodePalettePng(file, image)) return image;
    std::vector<std::uint8_t> copy;
    std::span<const std::uint8_t> bytes;
    if (!chunksForDecoder(file, copy, bytes)) {
        if (report) {
            std::fprintf(stderr, "[ui] PNG decode failed: %s\n",
                         "a chunk runs past the end of the file");
        }
        return image;
    }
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

bool convertOpaqueToXrgb(Image& image) {
    const std::size_t count = image.empty() ? 0
                                            : static_cast<std::size_t>(image.width) *
                                                  static_cast<std::size_t>(image.height);
    if (count == 0 || image.pixels.size() < count * 4) return false;
    std::uint8_t* p = image.pixels.data();
    for (std::size_t i = 0; i < count; ++i) {
        if (p[i * 4 + 3] != 0xFF) return false;
    }
    for (std::size_t i = 0; i < count; ++i, p += 4) {
        std::swap(p[0], p[2]);
        p[3] = 0;
    }
    return true;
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
