// The compiled-in asset table: every file is present under its exact name, holds a picture of
// the size the UI expects, and misses are reported.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "assets/asset_tables.h"
#include "assets/assets.h"

namespace launcher {
namespace {

// Checks the compiled-in assets from both sides: the table read as a whole through assetTable, and
// single lookups through findAsset and findAssetIn. A hand-written list of names and pixel sizes
// is the reference, and its order counts, since one test compares it index by index and another
// relies on a fixed index. Sizes and formats come from the first bytes of each PNG, so no picture
// is decoded. Lookups that miss write one line to stderr, which the tests capture around the call
// and compare exactly.
struct Expected {
    const char* name;
    int width;
    int height;
};

// The table's fixed order with each picture's size in pixels (the font has none).
const Expected kExpected[] = {
    {"fonts/Brickfont.ttf", 0, 0},
    {"ui/bubble.png", 9, 9},
    {"ui/bubble_empty.png", 9, 9},
    {"ui/bubble_pop.png", 11, 11},
    {"ui/bubble_small.png", 9, 9},
    {"ui/button.png", 12, 12},
    {"ui/crosshair.png", 11, 11},
    {"ui/food_bite.png", 9, 9},
    {"ui/food_container.png", 9, 9},
    {"ui/food_full.png", 9, 9},
    {"ui/food_half.png", 9, 9},
    {"ui/heart_blink.png", 9, 9},
    {"ui/heart_container.png", 9, 9},
    {"ui/heart_crack.png", 9, 9},
    {"ui/heart_full.png", 9, 9},
    {"ui/heart_half.png", 9, 9},
    {"ui/icon_shadow.png", 16, 5},
    {"ui/logo.png", 195, 25},
    {"ui/logo_shine.png", 195, 25},
    {"ui/music_notes.png", 16, 16},
    {"ui/panel.png", 12, 12},
    {"ui/selector.png", 24, 24},
    {"ui/server_list/ping_1.png", 10, 8},
    {"ui/server_list/ping_2.png", 10, 8},
    {"ui/server_list/ping_3.png", 10, 8},
    {"ui/server_list/ping_4.png", 10, 8},
    {"ui/server_list/ping_5.png", 10, 8},
    {"ui/slot.png", 20, 20},
    {"ui/toast_now_playing.png", 12, 12},
    {"ui/tooltip.png", 9, 9},
    {"ui/unknown_server.png", 64, 64},
    {"launcher/bg_amplified.png", 1280, 720},
    {"launcher/bg_badlands.png", 1280, 720},
    {"launcher/bg_cherry.png", 1280, 720},
    {"launcher/bg_dusk2.png", 1280, 720},
    {"launcher/bg_fire.png", 1280, 720},
    {"launcher/bg_frames.png", 1280, 720},
    {"launcher/bg_front.png", 1280, 720},
    {"launcher/bg_peaks.png", 1280, 720},
    {"launcher/bg_sea.png", 1280, 720},
    {"launcher/bg_taiga.png", 1280, 720},
    {"launcher/icon.png", 64, 64},
    {"skins/player.png", 64, 64},
};

// The fields of a PNG's first chunk (IHDR); colourType 6 is RGBA, 3 is palette.
struct PngHeader {
    // Stays false, with the other fields at 0, unless the signature, the chunk length and the
    // chunk type all match.
    bool valid = false;
    std::uint32_t width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
};

// Each byte is widened to 32 bits before its shift: a plain uint8_t would be promoted to int, and
// a first byte of 0x80 or more shifted by 24 would not fit in it. The bytes 00 00 05 00 give 5 <<
// 8 = 1280. The caller must make sure that four bytes can be read.
std::uint32_t bigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

PngHeader readPngHeader(const AssetData& asset) {
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PngHeader header;
    // 33 bytes are the signature (8), the chunk length (4), its type (4), the 13 bytes of IHDR
    // data and the checksum (4). Every fixed offset read below lies inside them.
    if (asset.data == nullptr || asset.size < 33) return header;
    const std::uint8_t* p = asset.data;
    // The views get explicit lengths because these are raw bytes without a terminating NUL. The
    // chunk length must be exactly 13, the size of IHDR's data.
    if (std::string_view(reinterpret_cast<const char*>(p), 8) !=
            std::string_view(reinterpret_cast<const char*>(kSignature), 8) ||
        bigEndian32(p + 8) != 13 ||
        std::string_view(reinterpret_cast<const char*>(p + 12), 4) != "IHDR")
        return header;
    header.valid = true;
    // IHDR's data starts at offset 16: four bytes of width, four of height, then one byte each for
    // bit depth and colour type. The checksum is not verified.
    header.width = bigEndian32(p + 16);
    header.height = bigEndian32(p + 20);
    header.bitDepth = p[24];
    header.colourType = p[25];
    return header;
}

TEST(AssetTable, HoldsEveryFileInItsFixedOrder) {
    auto table = assetTable();
    // Must stop the test on a mismatch, as the loop indexes both tables with the same i and a
    // longer asset table would read past kExpected.
    ASSERT_EQ(table.size(), std::size(kExpected));
    for (std::size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(table[i].name, kExpected[i].name);
}

TEST(AssetTable, EveryPictureHasItsSizeAndFormat) {
    for (const Expected& expected : kExpected) {
        SCOPED_TRACE(expected.name);
        AssetData asset = findAsset(expected.name);
        ASSERT_NE(asset.data, nullptr);
        ASSERT_GT(asset.size, 0u);
        // Width 0 marks the font: it must be present and not empty, but has no PNG header to read.
        if (expected.width == 0) continue;
        PngHeader png = readPngHeader(asset);
        ASSERT_TRUE(png.valid);
        EXPECT_EQ(png.width, static_cast<std::uint32_t>(expected.width));
        EXPECT_EQ(png.height, static_cast<std::uint32_t>(expected.height));
        EXPECT_EQ(png.bitDepth, 8);
        // The large backgrounds are stored with a palette (type 3), every other picture as RGBA
        // (type 6), both with 8 bits per sample.
        bool background = std::string_view(expected.name).starts_with("launcher/bg_");
        EXPECT_EQ(png.colourType, background ? 3 : 6);
    }
}

TEST(AssetTable, FontIsTrueType) {
    AssetData font = findAsset("fonts/Brickfont.ttf");
    // A TrueType file starts with a 12-byte header whose first four bytes are the version
    // 0x00010000. Checking the size first keeps the read inside the data, also when the lookup
    // fails.
    ASSERT_GE(font.size, 12u);
    EXPECT_EQ(bigEndian32(font.data), 0x00010000u);
}

TEST(AssetTable, MissesAreReportedAndEmpty) {
    struct Case {
        const char* name;
        const char* why;
    };
    const Case cases[] = {
        {"UI/Panel.png", "other letter case"},    {"ui/PANEL.PNG", "other letter case"},
        {"ui/panel", "prefix of a name"},         {"ui/panel.png ", "longer than a name"},
        {"ui\\panel.png", "backslash separator"}, {"", "empty name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Capturing starts just before the lookup and ends right after it, so err holds the output
        // of this one call. The name must come back unchanged, including a trailing space or a
        // backslash.
        testing::internal::CaptureStderr();
        AssetData asset = findAsset(c.name);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(asset.data, nullptr);
        EXPECT_EQ(asset.size, 0u);
        EXPECT_EQ(err, "[assets] missing " + std::string(c.name) + "\n");
    }
}

TEST(AssetTable, HitsPrintNothingAndGiveTheTableBytes) {
    testing::internal::CaptureStderr();
    AssetData a = findAsset("ui/panel.png");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    auto table = assetTable();
    // Index 20 is the place of ui/panel.png in kExpected, counted from 0, so an entry added or
    // removed before it shifts this number. Comparing pointers, not contents, proves that the
    // lookup hands out the table's own bytes and not a copy.
    EXPECT_EQ(a.data, table[20].data);
    EXPECT_EQ(a.size, table[20].size);
}

TEST(AssetTable, FindAssetInTakesTheFirstExactMatch) {
    static const std::uint8_t first[] = {1}, second[] = {2, 2};
    // Two entries share a name but differ in bytes and size, so the pointer returned tells which
    // one was chosen.
    const AssetEntry table[] = {{"a.png", first, 1}, {"a.png", second, 2}};
    EXPECT_EQ(findAssetIn(table, "a.png").data, first);
    testing::internal::CaptureStderr();
    // An empty table is a plain miss: null data and the same message as for an unknown name.
    EXPECT_EQ(findAssetIn({}, "a.png").data, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[assets] missing a.png\n");
}

}  // namespace
}  // namespace launcher
