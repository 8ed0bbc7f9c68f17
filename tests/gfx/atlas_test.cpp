// Atlas packing and PNG decoding, without a window.
#include <gtest/gtest.h>

#include <set>

#include "base/image.h"
#include "gfx/atlas.h"

namespace launcher {
namespace {

// Checks the packer and the PNG codec on pictures built in memory, so exact positions and bytes
// can be compared. The atlas tests add entries first, pack, and then look placements up by the
// index each entry was given. The PNG test sends one such picture through encoding and back.
Image solid(int w, int h, std::uint8_t alpha) {
    Image image;
    image.width = w;
    image.height = h;
    image.pixels.assign(static_cast<std::size_t>(w) * h * 4, 0);
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = 200;
        image.pixels[i + 3] = alpha;
    }
    return image;
}

TEST(Atlas, ShelvesTallestFirst) {
    Atlas atlas;
    EXPECT_EQ(addAtlasEntry(atlas, solid(100, 5, 255)), 0);
    EXPECT_EQ(addAtlasEntry(atlas, solid(100, 20, 255)), 1);
    EXPECT_EQ(addAtlasEntry(atlas, solid(100, 10, 128)), 2);
    EXPECT_EQ(addAtlasEntry(atlas, Image{}), 3);  // a failed picture keeps its slot
    packAtlas(atlas);
    // Packing adds the white block as a placement of its own after the four entries, so the
    // indices handed out earlier still hold.
    EXPECT_EQ(atlas.whiteIndex, 4);
    EXPECT_EQ(atlas.width, 256);
    // Tallest first: 20 at x 1, then 10 at x 102; 5 does not fit (204 + 100 + 1 > 256).
    const auto& p = atlas.placements;
    EXPECT_EQ(p[1].x, 1);
    EXPECT_EQ(p[1].y, 1);
    EXPECT_EQ(p[2].x, 102);
    EXPECT_EQ(p[2].y, 1);
    EXPECT_EQ(p[0].x, 1);
    EXPECT_EQ(p[0].y, 22);
    EXPECT_EQ(p[4].x, 102);  // the white block follows on the second shelf
    EXPECT_EQ(p[4].y, 22);
    EXPECT_EQ(atlas.height, 32);  // 22 + 5 + 1 = 28 -> 32
    // The white point is a pixel centre one pixel inside the block: 102 + 1 + 0.5 = 103.5 across,
    // 22 + 1 + 0.5 = 23.5 down.
    EXPECT_FLOAT_EQ(atlas.whiteU, 103.5f / 256);
    EXPECT_FLOAT_EQ(atlas.whiteV, 23.5f / 32);
    EXPECT_FLOAT_EQ(p[2].uMin, 102.0f / 256);
    EXPECT_FLOAT_EQ(p[2].vMax, 11.0f / 32);
    // Pixels are copied as they are (straight alpha); the gaps stay clear.
    const std::size_t at = (static_cast<std::size_t>(p[2].y) * atlas.width + p[2].x) * 4;
    EXPECT_EQ(atlas.pixels[at], 200);
    EXPECT_EQ(atlas.pixels[at + 3], 128);
    // The alpha one pixel to the left, at x 101, which is the gap between entry 1 (x 1 to 100) and
    // entry 2.
    EXPECT_EQ(atlas.pixels[at - 4 + 3], 0);
    const std::size_t white = (static_cast<std::size_t>(p[4].y + 1) * atlas.width + p[4].x + 1) * 4;
    EXPECT_EQ(atlas.pixels[white + 3], 255);
}

TEST(Atlas, NoOverlapsAndWideEntries) {
    Atlas atlas;
    for (int i = 0; i < 200; ++i)
        addAtlasEntry(atlas, solid(1 + i % 17, 1 + i % 9, 255));
    addAtlasEntry(atlas, solid(300, 3, 255));
    packAtlas(atlas);
    // The 300 wide entry needs a clear pixel on both sides, so the width grows past 256 to 1 + 300
    // + 1.
    EXPECT_EQ(atlas.width, 302);
    // An insert reports false for a pixel already taken, so a single shared pixel fails the test.
    std::set<std::pair<int, int>> used;
    for (const AtlasPlacement& p : atlas.placements) {
        EXPECT_LE(p.x + p.w + 1, atlas.width);
        EXPECT_LE(p.y + p.h + 1, atlas.height);
        for (int y = p.y; y < p.y + p.h; ++y) {
            for (int x = p.x; x < p.x + p.w; ++x)
                EXPECT_TRUE(used.insert({x, y}).second);
        }
    }
    EXPECT_EQ(atlas.height & (atlas.height - 1), 0);
}

TEST(Png, DecodeAndEncode) {
    testing::internal::CaptureStderr();
    EXPECT_TRUE(decodePng({}).empty());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    const std::uint8_t garbage[] = {1, 2, 3, 4, 5, 6, 7, 8};
    testing::internal::CaptureStderr();
    EXPECT_TRUE(decodePng(garbage).empty());
    // rfind from position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("[ui] PNG decode failed: ", 0), 0u);

    const Image image = solid(3, 2, 77);
    const std::string png = encodePng(image.width, image.height, image.pixels.data());
    ASSERT_FALSE(png.empty());
    const Image back = decodePng({reinterpret_cast<const std::uint8_t*>(png.data()), png.size()});
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    // Alpha 77 would expose a detour through premultiplied colour: 200 would become 60 and come
    // back as 199.
    EXPECT_EQ(back.pixels, image.pixels);
    EXPECT_TRUE(encodePng(0, 5, image.pixels.data()).empty());
}

}  // namespace
}  // namespace launcher
