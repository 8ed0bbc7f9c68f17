// Skin and cape pictures made at test time by two encoders (Pillow, and a PNG writer of the
// picture script's own on zlib), plus stb_image_write through the launcher's encodePng: the
// checks, the 64x32 conversion, the ids and the caches.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "account/skin.h"
#include "base/image.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace launcher::testing {
namespace {

namespace fs = std::filesystem;

// The pictures, made once for all tests of this program.
class Pictures : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new TempDir();
        made_ =
            runProgram({"/usr/bin/python3", BRICKWALD_SOURCE_DIR "/tests/account/make_pictures.py",
                        (folder_->path() / "pics").string()}) == 0;
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(made_) << "the picture script failed"; }

    static std::string picture(const std::string& name) {
        return readFile(folder_->path() / "pics" / name);
    }

    static SkinPicture skin(const std::string& name) {
        SkinPicture out;
        std::string reason;
        EXPECT_TRUE(validateSkin(picture(name), out, &reason)) << name << ": " << reason;
        return out;
    }

    static TempDir* folder_;
    static bool made_;
};
TempDir* Pictures::folder_ = nullptr;
bool Pictures::made_ = false;

// The RGBA of a pixel of a normalised skin.
std::array<int, 4> at(const SkinPicture& picture, int x, int y) {
    const std::size_t i = static_cast<std::size_t>(y * 64 + x) * 4;
    return {picture[i], picture[i + 1], picture[i + 2], picture[i + 3]};
}

// The colour the picture script gives (x, y) of a picture `height` rows high.
std::array<int, 4> made(int x, int y, int blue, int alpha = 255) {
    return {(x * 4) % 256, (y * 4) % 256, blue, alpha};
}

TEST_F(Pictures, SkinChecksGiveTheirReasonsInOrder) {
    const struct {
        const char* file;
        bool valid;
        const char* reason;
    } cases[] = {
        {"skin64_pillow.png", true, ""},        {"skin32_opaque_hat.png", true, ""},
        {"exactly_32768.png", true, ""},        {"exactly_32769.png", false, kSkinTooLarge},
        {"skin128.png", false, kSkinWrongSize}, {"skin64x48.png", false, kSkinWrongSize},
        {"cape_64x32.png", true, ""},  // a 64x32 picture is an old skin, whatever it shows
        {"skin.jpg", false, kSkinNotPng},       {"notes.png", false, kSkinNotPng},
        {"truncated.png", false, kSkinNotPng},
    };
    for (const auto& c : cases) {
        SkinPicture out;
        std::string reason;
        EXPECT_EQ(validateSkin(picture(c.file), out, &reason), c.valid) << c.file;
        EXPECT_EQ(reason, c.reason) << c.file;
        if (c.valid) {
            EXPECT_EQ(out.size(), kSkinPictureBytes) << c.file;
        }
    }
    SkinPicture out;
    std::string reason;
    EXPECT_FALSE(validateSkin("", out, &reason));
    EXPECT_EQ(reason, kSkinTooLarge);
}

TEST_F(Pictures, TwoEncodingsOfOnePictureHaveOneId) {
    const std::string id = skinIdOfPng(picture("skin64_pillow.png"));
    ASSERT_EQ(id.size(), 64u);
    EXPECT_TRUE(isPictureId(id));
    for (const char* other : {"skin64_pillow_level0.png", "skin64_own.png", "skin64_own_plain.png",
                              "exactly_32768.png"}) {
        EXPECT_NE(picture(other), picture("skin64_pillow.png")) << other;
        EXPECT_EQ(skinIdOfPng(picture(other)), id) << other;
    }
    // stb_image_write's encoding of the decoded file.
    const std::string png = picture("skin64_pillow.png");
    const Image decoded =
        decodePng({reinterpret_cast<const std::uint8_t*>(png.data()), png.size()});
    EXPECT_EQ(skinIdOfPng(encodePng(decoded.width, decoded.height, decoded.pixels.data())), id);
    // A palette PNG and an RGBA one of the same pixels.
    EXPECT_EQ(skinIdOfPng(picture("few_palette.png")), skinIdOfPng(picture("few_rgba.png")));
    EXPECT_NE(skinIdOfPng(picture("few_rgba.png")), id);
    EXPECT_EQ(skinIdOfPng(picture("skin128.png")), "");
}

TEST_F(Pictures, BaseLayersBecomeOpaqueAndOverlaysKeepTheirAlpha) {
    const SkinPicture picture = skin("skin64_pillow.png");
    EXPECT_EQ(at(picture, 20, 20), made(20, 20, 7));   // body: made opaque
    EXPECT_EQ(at(picture, 40, 4), made(40, 4, 7, 0));  // hat: stays see-through
    EXPECT_EQ(at(picture, 5, 5), made(5, 5, 7));
}

TEST_F(Pictures, AnOldSkinGetsItsLeftArmAndLegMirroredFromTheRightOnes) {
    const SkinPicture picture = skin("skin32_clear_hat.png");
    // Front of the new left leg (20..23, 52..63) mirrors the right leg's front (4..7, 20..31).
    EXPECT_EQ(at(picture, 20, 52), made(7, 20, 9));
    EXPECT_EQ(at(picture, 23, 63), made(4, 31, 9));
    // Top of the new left leg mirrors the right leg's top (4..7, 16..19).
    EXPECT_EQ(at(picture, 20, 48), made(7, 16, 9));
    // Front of the new left arm (36..39, 52..63) mirrors the right arm's front (44..47, 20..31).
    EXPECT_EQ(at(picture, 36, 52), made(47, 20, 9));
    EXPECT_EQ(at(picture, 39, 60), made(44, 28, 9));
    // The old outer faces swap sides: the new leg's outside (16..19) is the old inside (8..11).
    EXPECT_EQ(at(picture, 16, 52), made(11, 20, 9));
    // Overlay rows that an old skin has no pixels for stay empty.
    EXPECT_EQ(at(picture, 4, 40), (std::array<int, 4>{0, 0, 0, 0}));
    // A hat area with one see-through pixel is kept.
    EXPECT_EQ(at(picture, 40, 4), made(40, 4, 9));
    EXPECT_EQ(at(picture, 50, 8), made(50, 8, 9, 0));

    // A hat area that is opaque all over is cleared to transparent black.
    const SkinPicture opaque = skin("skin32_opaque_hat.png");
    for (int y = 0; y < 16; ++y) {
        for (int x = 32; x < 64; ++x)
            ASSERT_EQ(at(opaque, x, y), (std::array<int, 4>{0, 0, 0, 0})) << x << "," << y;
    }
    EXPECT_EQ(at(opaque, 8, 8), made(8, 8, 9));
}

TEST_F(Pictures, CapesAtScalesOneTwoAndFour) {
    const struct {
        const char* file;
        bool valid;
        int scale;
        int frames;
    } cases[] = {
        {"cape_64x32.png", true, 1, 1},    {"cape_64x64.png", true, 1, 2},
        {"cape_128x64.png", true, 2, 1},   {"cape_128x320.png", true, 2, 5},
        {"cape_256x128.png", true, 4, 1},  {"cape_64x672.png", true, 1, 21},
        {"cape_192x96.png", false, 0, 0},  {"cape_64x48.png", false, 0, 0},
        {"cape_256x256.png", false, 0, 0}, {"cape_64x704.png", false, 0, 0},
        {"cape_32x16.png", false, 0, 0},   {"notes.png", false, 0, 0},
        {"skin.jpg", false, 0, 0},         {"truncated.png", false, 0, 0},
    };
    for (const auto& c : cases) {
        CapeImage cape;
        ASSERT_EQ(validateCape(picture(c.file), cape), c.valid) << c.file;
        if (!c.valid) continue;
        EXPECT_EQ(cape.scale, c.scale) << c.file;
        EXPECT_EQ(cape.frames, c.frames) << c.file;
        ASSERT_EQ(cape.pixels.size(),
                  static_cast<std::size_t>(22 * c.scale) * 17 * c.scale * c.frames * 4)
            << c.file;
        // Cropped to 22 x 17 per frame and scale, the picture's half alpha made opaque.
        const std::size_t last = cape.pixels.size() - 4;
        const int width = 64 * c.scale;
        const int lastX = 22 * c.scale - 1;
        const int lastY = (c.frames - 1) * 32 * c.scale + 17 * c.scale - 1;
        EXPECT_EQ(cape.pixels[last], (lastX * 4) % 256) << c.file << " " << width;
        EXPECT_EQ(cape.pixels[last + 1], (lastY * 4) % 256) << c.file;
        EXPECT_EQ(cape.pixels[last + 3], 255) << c.file;
    }
    // One picture, two encoders, one id; another picture, another id.
    const std::string id = capeIdOfPng(picture("cape_64x64_own.png"));
    EXPECT_TRUE(isPictureId(id));
    EXPECT_EQ(capeIdOfPng(picture("cape_64x64_pillow.png")), id);
    // The alpha of a cape does not count: the same colours at half alpha give the same id.
    EXPECT_EQ(capeIdOfPng(picture("cape_64x64.png")), id);
    EXPECT_NE(capeIdOfPng(picture("cape_64x32.png")), id);
}

// A picture whose image data inflates past what its size needs (a hostile service's cape: a few
// KB that decode to many MB) is refused before it is decoded, although its first rows are the
// right picture. Pictures whose data fits exactly, interlaced or of rows that end inside a byte,
// still decode.
TEST_F(Pictures, ImageDataPastThePictureSizeIsRefused) {
    CapeImage cape;
    EXPECT_FALSE(validateCape(picture("cape_64x32_inflating.png"), cape));
    SkinPicture refused;
    std::string reason;
    EXPECT_FALSE(validateSkin(picture("skin64_inflating.png"), refused, &reason));
    EXPECT_EQ(reason, "not a PNG image");

    EXPECT_EQ(skin("skin64_interlaced.png"), skin("skin64_pillow.png"));
    const std::string odd = picture("odd_1bit.png");
    const Image image =
        decodePngQuietly({reinterpret_cast<const std::uint8_t*>(odd.data()), odd.size()});
    EXPECT_EQ(image.width, 61);
    EXPECT_EQ(image.height, 5);
}

TEST_F(Pictures, TheCachesKeepOnlyPicturesThatHashToTheirNames) {
    TempDir folder;
    const std::string png = picture("skin64_own.png");
    const std::string id = skinIdOfPng(png);
    const std::string otherId = skinIdOfPng(picture("skin32_clear_hat.png"));
    std::string reason;
    ASSERT_TRUE(storePicture(kSkinPicture, folder.path(), id, png, reason)) << reason;
    EXPECT_EQ(pictureFile(kSkinPicture, folder.path(), id),
              folder.path() / "skins" / (id + ".png"));
    std::string cached;
    ASSERT_TRUE(readCachedPicture(kSkinPicture, folder.path(), id, cached));
    EXPECT_EQ(cached, png);

    // Renamed to another id: not that skin's picture.
    fs::rename(pictureFile(kSkinPicture, folder.path(), id),
               pictureFile(kSkinPicture, folder.path(), otherId));
    EXPECT_FALSE(readCachedPicture(kSkinPicture, folder.path(), otherId, cached));
    EXPECT_FALSE(readCachedPicture(kSkinPicture, folder.path(), id, cached));

    // A store of a picture that is not the one asked for leaves the good file alone.
    ASSERT_TRUE(storePicture(kSkinPicture, folder.path(), id, png, reason));
    EXPECT_FALSE(
        storePicture(kSkinPicture, folder.path(), id, picture("skin32_clear_hat.png"), reason));
    EXPECT_EQ(reason, "the skin downloaded isn't the one asked for");
    EXPECT_FALSE(storePicture(kSkinPicture, folder.path(), id, "not a png", reason));
    EXPECT_EQ(readFile(pictureFile(kSkinPicture, folder.path(), id)), png);
    EXPECT_FALSE(storePicture(kSkinPicture, folder.path(), "../../" + id.substr(6), png, reason));
    EXPECT_EQ(reason, "not a skin id");
    EXPECT_FALSE(storePicture(kSkinPicture, folder.path(), std::string(64, 'A'), png, reason));
    EXPECT_EQ(reason, "not a skin id");

    // A cache file too big to be a skin, and a damaged one, are ignored.
    writeFile(pictureFile(kSkinPicture, folder.path(), id), png + std::string(kMaxSkinBytes, '\0'));
    EXPECT_FALSE(readCachedPicture(kSkinPicture, folder.path(), id, cached));
    writeFile(pictureFile(kSkinPicture, folder.path(), id), png.substr(0, png.size() / 2));
    EXPECT_FALSE(readCachedPicture(kSkinPicture, folder.path(), id, cached));

    // A folder that cannot be made gives the path in the reason.
    writeFile(folder.path() / "blocked" / "skins", "a file where the folder should be");
    EXPECT_FALSE(storePicture(kSkinPicture, folder.path() / "blocked", id, png, reason));
    EXPECT_EQ(
        reason,
        "could not write " + (folder.path() / "blocked" / "skins" / (id + ".png")).string() +
            ": could not create a temporary file: " + std::generic_category().message(ENOTDIR));

    // Capes: the same rules with their own texts.
    const std::string cape = picture("cape_128x64.png");
    const std::string capeId = capeIdOfPng(cape);
    ASSERT_TRUE(storePicture(kCapePicture, folder.path(), capeId, cape, reason)) << reason;
    ASSERT_TRUE(readCachedPicture(kCapePicture, folder.path(), capeId, cached));
    EXPECT_EQ(cached, cape);
    EXPECT_EQ(pictureFile(kCapePicture, folder.path(), capeId),
              folder.path() / "capes" / (capeId + ".png"));
    EXPECT_FALSE(
        storePicture(kCapePicture, folder.path(), capeId, picture("cape_192x96.png"), reason));
    EXPECT_EQ(reason, "the cape downloaded isn't the one asked for");
    EXPECT_FALSE(storePicture(kCapePicture, folder.path(), "nope", cape, reason));
    EXPECT_EQ(reason, "not a cape id");
    fs::rename(pictureFile(kCapePicture, folder.path(), capeId),
               pictureFile(kCapePicture, folder.path(), id));
    EXPECT_FALSE(readCachedPicture(kCapePicture, folder.path(), id, cached));
}

// "From the cache, else download and store", once for both kinds: where the picture is found
// decides whether the service is asked and what ends up in the cache.
TEST_F(Pictures, APictureComesFromTheCacheThenTheOtherCacheThenTheService) {
    const struct {
        const char* name;
        const PictureKind& kind;
        const char* file;      // the picture asked for
        const char* cachedIn;  // "folder", "copyFrom" or "" (nowhere)
        const char* served;    // what the download gives; null: the download fails
        bool provided;
        bool downloaded;
        const char* reason;
    } cases[] = {
        {"skin in the cache", kSkinPicture, "skin64_own.png", "folder", nullptr, true, false, ""},
        {"skin in the other cache", kSkinPicture, "skin64_own.png", "copyFrom", nullptr, true,
         false, ""},
        {"skin downloaded", kSkinPicture, "skin64_own.png", "", "skin64_own.png", true, true, ""},
        {"skin not downloaded", kSkinPicture, "skin64_own.png", "", nullptr, false, true, ""},
        {"another skin downloaded", kSkinPicture, "skin64_own.png", "", "skin32_clear_hat.png",
         false, true, "the skin downloaded isn't the one asked for"},
        {"cape in the other cache", kCapePicture, "cape_128x64.png", "copyFrom", nullptr, true,
         false, ""},
        {"cape downloaded", kCapePicture, "cape_128x64.png", "", "cape_128x64.png", true, true, ""},
        {"another cape downloaded", kCapePicture, "cape_128x64.png", "", "cape_192x96.png", false,
         true, "the cape downloaded isn't the one asked for"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const PictureCaches caches{dir / "game", dir / "data"};
        const std::string wanted = picture(c.file);
        const std::string id = c.kind.idOfPng(wanted);
        const std::string cachedIn = c.cachedIn;
        if (!cachedIn.empty()) {
            writeFile(
                pictureFile(c.kind, cachedIn == "folder" ? caches.folder : caches.copyFrom, id),
                wanted);
        }
        bool asked = false;
        const PictureDownload download = [&](const std::string& askedId, std::string& png) {
            asked = true;
            EXPECT_EQ(askedId, id);
            if (c.served != nullptr) png = picture(c.served);
            return c.served != nullptr;
        };
        std::string png;
        std::string reason;
        EXPECT_EQ(providePicture(c.kind, caches, id, download, png, reason), c.provided);
        EXPECT_EQ(asked, c.downloaded);
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(png, c.provided ? wanted : std::string());
        std::string cached;
        EXPECT_EQ(readCachedPicture(c.kind, caches.folder, id, cached), c.provided);
    }
}

}  // namespace
}  // namespace launcher::testing
