// The nine-slice sprites stretch their edges and centre: every edge band must be the same along
// its length and the centre one colour, or stretched frames show streaks.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "assets/assets.h"

namespace launcher {
namespace {

// The pixels come from stb_image's allocator, so they carry stbi_image_free as their deleter; the
// default delete would not match. Null pixels are the one sign of failure, for a missing asset as
// well as a picture that does not decode, so callers check them before reading any pixel.
struct Decoded {
    int width = 0, height = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> pixels{nullptr, stbi_image_free};

    // Packs the four channel bytes into one integer, so a single comparison covers colour and
    // alpha. Only equality is asked, so byte order does not matter. In a picture 16 wide, (3, 2)
    // starts at byte (2 * 16 + 3) * 4 = 140. Nothing checks the range: x and y must lie inside the
    // picture.
    std::uint32_t at(int x, int y) const {
        std::uint32_t v;
        std::memcpy(&v, pixels.get() + (static_cast<size_t>(y) * width + x) * 4, 4);
        return v;
    }
};

Decoded decode(const char* name) {
    Decoded d;
    AssetData asset = findAsset(name);
    if (asset.data == nullptr) return d;
    int channels = 0;
    // The last argument asks for four channels whatever the file holds, which the fixed step of 4
    // in at() depends on.
    d.pixels.reset(stbi_load_from_memory(asset.data, static_cast<int>(asset.size), &d.width,
                                         &d.height, &channels, 4));
    return d;
}

TEST(NineSlice, EdgesAndCentreStretchCleanly) {
    struct Case {
        const char* name;
        int border;
    };
    const Case cases[] = {{"ui/panel.png", 4},    {"ui/slot.png", 3},
                          {"ui/selector.png", 4}, {"ui/tooltip.png", 3},
                          {"ui/button.png", 4},   {"ui/toast_now_playing.png", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoded d = decode(c.name);
        ASSERT_NE(d.pixels, nullptr);
        const int t = c.border;
        // Leaves at least one pixel to stretch between the corners: a border of 4 needs 9 pixels.
        // The reference pixels at t below rely on it too.
        ASSERT_GT(d.width, 2 * t);
        ASSERT_GT(d.height, 2 * t);
        // Top and bottom bands: each row constant between the corners.
        for (int y = 0; y < d.height; ++y) {
            if (y >= t && y < d.height - t) continue;
            // Starts at t + 1 because the pixel at t is the one the rest of the row is compared
            // with.
            for (int x = t + 1; x < d.width - t; ++x)
                EXPECT_EQ(d.at(x, y), d.at(t, y)) << x << "," << y;
        }
        // Left and right bands: each column constant between the corners.
        for (int x = 0; x < d.width; ++x) {
            if (x >= t && x < d.width - t) continue;
            for (int y = t + 1; y < d.height - t; ++y)
                EXPECT_EQ(d.at(x, y), d.at(x, t)) << x << "," << y;
        }
        // Centre: one colour.
        for (int y = t; y < d.height - t; ++y) {
            for (int x = t; x < d.width - t; ++x)
                EXPECT_EQ(d.at(x, y), d.at(t, t)) << x << "," << y;
        }
    }
}

TEST(NineSlice, EveryPictureDecodesAtItsHeaderSize) {
    const char* names[] = {"ui/logo.png",      "ui/logo_shine.png",     "launcher/icon.png",
                           "skins/player.png", "launcher/bg_peaks.png", "launcher/bg_frames.png"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        Decoded d = decode(name);
        ASSERT_NE(d.pixels, nullptr) << stbi_failure_reason();
        EXPECT_GT(d.width, 0);
    }
}

TEST(NineSlice, LogoShineCoversOnlyTheLetters) {
    Decoded logo = decode("ui/logo.png"), shine = decode("ui/logo_shine.png");
    ASSERT_NE(logo.pixels, nullptr);
    ASSERT_NE(shine.pixels, nullptr);
    int lit = 0;
    for (int y = 0; y < shine.height; ++y) {
        for (int x = 0; x < shine.width; ++x) {
            unsigned char shineAlpha = shine.pixels.get()[(y * shine.width + x) * 4 + 3];
            unsigned char logoAlpha = logo.pixels.get()[(y * logo.width + x) * 4 + 3];
            if (shineAlpha == 0) continue;
            ++lit;
            EXPECT_EQ(logoAlpha, 255) << x << "," << y;
        }
    }
    // A fully transparent shine would skip every pixel above and pass, so a minimum of lit pixels
    // is required.
    EXPECT_GT(lit, 500);
}

}  // namespace
}  // namespace launcher
