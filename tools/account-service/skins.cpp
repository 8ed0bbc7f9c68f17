// Skin and cape picture checks and ids (stb_image), and the sample capes (stb_image_write).
#include "skins.h"

#include <cstring>

#include "crypto/crypto.h"
#include "crypto/encoding.h"

// Private copies of the decoders: nothing else in the program sees their symbols.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace launcher::service {

namespace {

struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

bool isPng(const std::string& bytes) {
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes.size() >= 8 && std::memcmp(bytes.data(), signature, 8) == 0;
}

bool pngSize(const std::string& bytes, int& width, int& height) {
    int channels = 0;
    return isPng(bytes) &&
           stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                 static_cast<int>(bytes.size()), &width, &height, &channels) != 0;
}

bool decode(const std::string& bytes, Decoded& out) {
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                            static_cast<int>(bytes.size()), &out.width, &out.height,
                                            &channels, 4);
    if (!pixels) return false;
    out.rgba.assign(pixels, pixels + static_cast<std::size_t>(out.width) * out.height * 4);
    stbi_image_free(pixels);
    return true;
}

std::string idOf(std::string_view bytes) {
    const Sha512Digest digest = sha512(bytes);
    return toHex(Bytes(digest.data(), 32));
}

// Strips of an old 64x32 skin copied, mirrored, into the new left leg and left arm:
// x, y, dx, h.
constexpr int kOldSkinCopies[12][4] = {{4, 16, 16, 4},   {8, 16, 16, 4},    {0, 20, 24, 12},
                                       {4, 20, 16, 12},  {8, 20, 8, 12},    {12, 20, 16, 12},
                                       {44, 16, -8, 4},  {48, 16, -8, 4},   {40, 20, 0, 12},
                                       {44, 20, -8, 12}, {48, 20, -16, 12}, {52, 20, -8, 12}};

void setAlpha(std::vector<std::uint8_t>& picture, int x0, int x1, int y0, int y1) {
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x)
            picture[(y * 64 + x) * 4 + 3] = 255;
    }
}

}  // namespace

bool skinId(const std::string& png, std::string& id, std::string& reason) {
    if (png.empty() || png.size() > kMaxSkinBytes) {
        reason = "a skin is a PNG file of at most 32 KB";
        return false;
    }
    int width = 0, height = 0;
    if (!isPng(png)) {
        reason = "not a PNG image";
        return false;
    }
    if (!pngSize(png, width, height) || width != 64 || (height != 64 && height != 32)) {
        reason = pngSize(png, width, height) ? "a skin is 64x64 pixels (or an old 64x32 one)"
                                             : "not a PNG image";
        return false;
    }
    Decoded decoded;
    if (!decode(png, decoded) || decoded.width != width || decoded.height != height) {
        reason = "not a PNG image";
        return false;
    }
    std::vector<std::uint8_t> picture(64 * 64 * 4, 0);
    std::copy(decoded.rgba.begin(), decoded.rgba.end(), picture.begin());
    auto pixel = [&](int x, int y) { return &picture[(y * 64 + x) * 4]; };
    if (height == 32) {
        for (const auto& copy : kOldSkinCopies) {
            const int x = copy[0], y = copy[1], dx = copy[2], h = copy[3];
            for (int row = 0; row < h; ++row) {
                for (int col = 0; col < 4; ++col) {
                    std::memcpy(pixel(x + dx + (3 - col), y + 32 + row), pixel(x + col, y + row),
                                4);
                }
            }
        }
        bool hatOpaque = true;
        for (int y = 0; y < 16 && hatOpaque; ++y) {
            for (int x = 32; x < 64; ++x) {
                if (pixel(x, y)[3] < 128) {
                    hatOpaque = false;
                    break;
                }
            }
        }
        if (hatOpaque) {
            for (int y = 0; y < 16; ++y)
                std::memset(pixel(32, y), 0, 32 * 4);
        }
    }
    setAlpha(picture, 0, 31, 0, 15);
    setAlpha(picture, 0, 63, 16, 31);
    setAlpha(picture, 16, 47, 48, 63);
    id = idOf(std::string_view(reinterpret_cast<const char*>(picture.data()), picture.size()));
    return true;
}

bool capeId(const std::string& png, std::string& id, int& scale, int& frames) {
    int width = 0, height = 0;
    if (png.empty() || png.size() > kMaxCapeBytes || !pngSize(png, width, height)) return false;
    scale = width / 64;
    if ((scale != 1 && scale != 2 && scale != 4) || width != 64 * scale || height < 1 ||
        height % (32 * scale) != 0) {
        return false;
    }
    frames = height / (32 * scale);
    if (frames < 1 || frames > 255 || frames * scale * scale * 1496 > 32768) return false;
    Decoded decoded;
    if (!decode(png, decoded) || decoded.width != width || decoded.height != height) return false;
    std::string bytes;
    bytes += static_cast<char>(scale);
    bytes += static_cast<char>(frames);
    for (int f = 0; f < frames; ++f) {
        for (int r = 0; r < 17 * scale; ++r) {
            const std::uint8_t* row =
                &decoded.rgba[static_cast<std::size_t>(f * 32 * scale + r) * width * 4];
            for (int x = 0; x < 22 * scale; ++x) {
                bytes.append(reinterpret_cast<const char*>(row + x * 4), 3);
                bytes += static_cast<char>(255);
            }
        }
    }
    id = idOf(bytes);
    return true;
}

std::string encodePng(int width, int height, const std::vector<std::uint8_t>& rgba) {
    std::string out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                       static_cast<std::size_t>(size));
        },
        &out, width, height, 4, rgba.data(), width * 4);
    return out;
}

SkinCatalogue::SkinCatalogue() {
    // Two capes drawn from simple patterns: a still one and one of two frames.
    struct Sample {
        const char* name;
        int frames;
        std::uint8_t base[3];
        std::uint8_t trim[3];
    };
    const Sample samples[] = {{"Founder", 1, {0xB0, 0x22, 0x2A}, {0xF2, 0xC1, 0x4E}},
                              {"Aurora", 2, {0x1E, 0x5A, 0x8C}, {0x7F, 0xE0, 0xC0}}};
    for (const Sample& sample : samples) {
        const int width = 64, height = 32 * sample.frames;
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const int frame = y / 32, row = y % 32;
                const bool trim =
                    row < 1 || row > 15 || x < 1 || x > 20 || ((x + row + frame * 3) % 7 == 0);
                const std::uint8_t* colour = trim ? sample.trim : sample.base;
                std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
                p[0] = colour[0];
                p[1] = colour[1];
                p[2] = colour[2];
                p[3] = 255;
            }
        }
        Cape cape;
        cape.name = sample.name;
        cape.png = encodePng(width, height, rgba);
        if (capeId(cape.png, cape.id, cape.scale, cape.frames)) capes_.push_back(cape);
    }
}

const Cape* SkinCatalogue::cape(const std::string& id) const {
    for (const Cape& cape : capes_) {
        if (cape.id == id) return &cape;
    }
    return nullptr;
}

}  // namespace launcher::service
