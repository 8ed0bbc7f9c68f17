// Image decoding and encoding through stb_image and stb_image_write; this file holds the one copy
// of both libraries' implementations in the program.
#include "gfx/image.h"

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

// Failure comes back as a default Image rather than an exception; empty input gives the same
// result but logs nothing.
Image decodePng(std::span<const std::uint8_t> bytes) {
    Image image;
    if (bytes.empty()) return image;
    // stb_image takes the length as an int, so a larger size has to be turned away before the cast
    // below narrows it.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        std::fprintf(stderr, "[ui] PNG decode failed: %s\n", "file too large");
        return image;
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    // The final 4 makes stb_image expand every PNG to RGBA; channels receives the file's own
    // count, so the copy below must not size itself by it.
    stbi_uc* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width,
                                          &height, &channels, 4);
    if (data == nullptr) {
        std::fprintf(stderr, "[ui] PNG decode failed: %s\n", stbi_failure_reason());
        return image;
    }
    image.width = width;
    image.height = height;
    // Casting width first carries the product out in size_t: 3 x 2 pixels give 3 * 2 * 4 = 24
    // bytes.
    image.pixels.assign(data, data + static_cast<std::size_t>(width) * height * 4);
    stbi_image_free(data);
    return image;
}

// Rows must be tightly packed, top first, with width * height * 4 readable bytes behind rgba; an
// empty string signals failure.
std::string encodePng(int width, int height, const std::uint8_t* rgba) {
    if (width <= 0 || height <= 0 || rgba == nullptr) return {};
    int length = 0;
    unsigned char* png = stbi_write_png_to_mem(rgba, width * 4, width, height, 4, &length);
    if (png == nullptr) return {};
    // PNG data contains zero bytes, so the length is passed explicitly.
    std::string out(reinterpret_cast<const char*>(png), static_cast<std::size_t>(length));
    STBIW_FREE(png);
    return out;
}

}  // namespace launcher
