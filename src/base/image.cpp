// Image decoding and encoding through stb_image and stb_image_write; this file holds the one copy
// of both libraries' implementations in the program.
#include "base/image.h"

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

Image decode(std::span<const std::uint8_t> bytes, bool report) {
    Image image;
    if (bytes.empty()) return image;
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        if (report) std::fprintf(stderr, "[ui] PNG decode failed: %s\n", "file too large");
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
