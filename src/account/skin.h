// Skin and cape pictures: what a valid one is, how an old 64x32 skin is brought to the 64x64
// layout, the ids, and the local picture caches.
//
// An id is the first 32 bytes of the SHA-512 of the normalised pixels in lower-case hex, so two
// PNG files that decode to the same pixels have the same id. The launcher and the stand-in
// account service both use these functions, so the ids they compute always agree.
//
// Caches: "<folder>/skins/<id>.png" and "<folder>/capes/<id>.png" hold the PNG bytes as the
// service sent them. The data folder's caches serve the skin page, the game folder's the game.
// A cache file is used only when it decodes and hashes to its own name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

inline constexpr std::size_t kMaxSkinBytes = 32768;
inline constexpr std::size_t kMaxCapeBytes = 262144;
// A normalised skin: 64x64 RGBA, rows top to bottom.
inline constexpr int kSkinSide = 64;
inline constexpr std::size_t kSkinPictureBytes = 64 * 64 * 4;

// The reasons validateSkin gives, in the order of its checks.
inline constexpr const char* kSkinTooLarge = "a skin is a PNG file of at most 32 KB";
inline constexpr const char* kSkinNotPng = "not a PNG image";
inline constexpr const char* kSkinWrongSize = "a skin is 64x64 pixels (or an old 64x32 one)";

// kSkinPictureBytes of RGBA.
using SkinPicture = std::vector<std::uint8_t>;

// A cape cropped to its visible part.
struct CapeImage {
    std::uint8_t scale = 0;   // 1, 2 or 4: the PNG is 64 * scale pixels wide
    std::uint8_t frames = 0;  // 1 to 255 animation frames, stacked vertically
    // `frames` blocks of (17 * scale) rows of (22 * scale) RGBA pixels, every alpha 255.
    std::vector<std::uint8_t> pixels;

    int width() const { return 22 * scale; }
    int frameHeight() const { return 17 * scale; }
};

// Checks a skin PNG and normalises it into `picture`. On failure `reason` (when given) gets one
// of the texts above.
bool validateSkin(std::string_view bytes, SkinPicture& picture, std::string* reason = nullptr);
// Checks a cape PNG and crops it into `cape`.
bool validateCape(std::string_view bytes, CapeImage& cape);

std::string skinIdOf(const SkinPicture& picture);
std::string capeIdOf(const CapeImage& cape);
// The id of a PNG's picture, or empty text when it is not a valid skin (cape).
std::string skinIdOfPng(std::string_view bytes);
std::string capeIdOfPng(std::string_view bytes);

// 64 characters "0"-"9", "a"-"f": the only ids that name a cache file.
bool isPictureId(std::string_view id);

// What sets skins and capes apart in the caches; the cache functions below take one of the two
// kinds, kSkinPicture or kCapePicture.
struct PictureKind {
    const char* folder;    // the cache's folder in a data or game folder: "skins", "capes"
    const char* noun;      // "skin", "cape": for the reasons
    std::size_t maxBytes;  // the largest PNG file of the kind
    std::string (*idOfPng)(std::string_view bytes);
};
inline constexpr PictureKind kSkinPicture{"skins", "skin", kMaxSkinBytes, &skinIdOfPng};
inline constexpr PictureKind kCapePicture{"capes", "cape", kMaxCapeBytes, &capeIdOfPng};

// "<folder>/<kind's folder>/<id>.png".
std::filesystem::path pictureFile(const PictureKind& kind, const std::filesystem::path& folder,
                                  std::string_view id);

// The cached PNG of this id, only when the file is small enough, valid and hashes to the id.
// False (a cache miss, not a failure) otherwise.
bool readCachedPicture(const PictureKind& kind, const std::filesystem::path& folder,
                       std::string_view id, std::string& out);

// Writes the PNG into the folder's cache after checking that it is the picture of this id.
// False with a reason ("not a skin id", "the skin downloaded isn't the one asked for",
// "could not write <path>: <why>") otherwise; a good cache file is never replaced by a bad one.
[[nodiscard]] bool storePicture(const PictureKind& kind, const std::filesystem::path& folder,
                                std::string_view id, std::string_view bytes, std::string& reason);

// Fetches the PNG of a picture id from the account service; false when it could not.
using PictureDownload = std::function<bool(const std::string& id, std::string& png)>;

// Where providePicture looks for a picture before it downloads one.
struct PictureCaches {
    std::filesystem::path folder;    // the cache the picture must end up in
    std::filesystem::path copyFrom;  // another cache to take it from first; empty: none
};

// The PNG of `id` in `caches.folder`'s cache: already there, else copied from `caches.copyFrom`'s
// cache, else downloaded and stored. False when none worked: `png` is then empty and `reason`
// holds the store's reason (empty when the download failed).
[[nodiscard]] bool providePicture(const PictureKind& kind, const PictureCaches& caches,
                                  const std::string& id, const PictureDownload& download,
                                  std::string& png, std::string& reason);

}  // namespace launcher
