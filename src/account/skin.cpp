/*
 * Turns PNG bytes into normalised skin or cape pixels, hashes those pixels into an id, and caches
 * PNG files under that id. Both validators check the file size and the header's dimensions before
 * decoding, and set their output only on success. The cache functions serve both kinds through
 * PictureKind, whose idOfPng runs the matching validator and hash. Reading and storing both make
 * that check, so a picture passes it wherever it came from.
 */
#include "account/skin.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "base/files.h"
#include "base/image.h"
#include "crypto/crypto.h"
#include "crypto/encoding.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

std::span<const std::uint8_t> byteSpan(std::string_view bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

std::string idOf(Bytes bytes) {
    const Sha512Digest digest = sha512(bytes);
    return toHex(Bytes(digest.data(), 32));
}

// Strips of an old 64x32 skin copied, mirrored left to right, into the new left leg and left
// arm: a strip 4 pixels wide and h rows high at (x, y) goes to (x + dx, y + 32).
struct StripCopy {
    int x, y, dx, h;
};
// The side faces of a limb trade places when mirrored: the leg strip at x = 0 lands at x = 24, and
// the one at x = 8 lands at x = 16.
constexpr StripCopy kOldSkinCopies[12] = {{4, 16, 16, 4},   {8, 16, 16, 4},    {0, 20, 24, 12},
                                          {4, 20, 16, 12},  {8, 20, 8, 12},    {12, 20, 16, 12},
                                          {44, 16, -8, 4},  {48, 16, -8, 4},   {40, 20, 0, 12},
                                          {44, 20, -8, 12}, {48, 20, -16, 12}, {52, 20, -8, 12}};

// Rows follow each other without padding, 4 bytes a pixel: (20, 48) starts at byte (48 * 64 + 20)
// * 4 = 12368. Nothing checks the range, so x and y must lie in 0 to 63.
std::uint8_t* pixelAt(SkinPicture& picture, int x, int y) {
    return &picture[static_cast<std::size_t>(y * kSkinSide + x) * 4];
}

// Both ends of each range are included.
void makeOpaque(SkinPicture& picture, int x0, int x1, int y0, int y1) {
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x)
            pixelAt(picture, x, y)[3] = 255;
    }
}

// An old skin's arm and leg become the new left ones; a hat area that is opaque all over was
// meant as no hat and is cleared.
void convertOldSkin(SkinPicture& picture) {
    for (const StripCopy& copy : kOldSkinCopies) {
        for (int row = 0; row < copy.h; ++row) {
            for (int col = 0; col < 4; ++col) {
                // 3 - col does the mirroring: for the first strip, the pixel at (4, 16) goes to
                // (23, 48). Sources lie in rows 16 to 31 and targets in rows 48 to 63, so no copy
                // overwrites a later one's source.
                std::memcpy(pixelAt(picture, copy.x + copy.dx + (3 - col), copy.y + 32 + row),
                            pixelAt(picture, copy.x + col, copy.y + row), 4);
            }
        }
    }
    for (int y = 0; y < 16; ++y) {
        for (int x = 32; x < 64; ++x) {
            // One pixel less than half opaque is enough to show that the hat area is really used,
            // and it is then kept whole.
            if (pixelAt(picture, x, y)[3] < 128) return;
        }
    }
    for (int y = 0; y < 16; ++y)
        std::memset(pixelAt(picture, 32, y), 0, 32 * 4);
}

bool fail(std::string* reason, const char* text) {
    if (reason != nullptr) *reason = text;
    return false;
}

}  // namespace

bool validateSkin(std::string_view bytes, SkinPicture& picture, std::string* reason) {
    if (bytes.empty() || bytes.size() > kMaxSkinBytes) return fail(reason, kSkinTooLarge);
    if (!hasPngSignature(byteSpan(bytes))) return fail(reason, kSkinNotPng);
    int width = 0;
    int height = 0;
    if (!readPngSize(byteSpan(bytes), width, height)) return fail(reason, kSkinNotPng);
    if (width != kSkinSide || (height != 64 && height != 32)) return fail(reason, kSkinWrongSize);
    // The header can be sound while the pixel data is not, so the decoded size is compared with
    // the header's.
    const Image decoded = decodePngQuietly(byteSpan(bytes));
    if (decoded.width != width || decoded.height != height) return fail(reason, kSkinNotPng);

    // A 64x32 skin fills only the first half; the zeros leave the lower half transparent until the
    // strips are copied in.
    SkinPicture normal(kSkinPictureBytes, 0);
    std::copy(decoded.pixels.begin(), decoded.pixels.end(), normal.begin());
    if (height == 32) convertOldSkin(normal);
    // These three areas are the base layer under the hat and the other overlays. Forcing their
    // alpha to 255 keeps stray transparency there from changing the id, and it comes after the
    // conversion so that the copied arm and leg are covered too.
    makeOpaque(normal, 0, 31, 0, 15);
    makeOpaque(normal, 0, 63, 16, 31);
    makeOpaque(normal, 16, 47, 48, 63);
    picture = std::move(normal);
    return true;
}

bool validateCape(std::string_view bytes, CapeImage& cape) {
    if (bytes.empty() || bytes.size() > kMaxCapeBytes) return false;
    int width = 0;
    int height = 0;
    if (!readPngSize(byteSpan(bytes), width, height)) return false;
    // The division rounds down, so the width is compared again: 100 gives scale 1 but isn't 64,
    // and is refused.
    const int scale = width / 64;
    if ((scale != 1 && scale != 2 && scale != 4) || width != 64 * scale || height < 1 ||
        height % (32 * scale) != 0) {
        return false;
    }
    const int frames = height / (32 * scale);
    // 1496 is 22 * 17 * 4, the bytes of one cropped frame at scale 1. The limit of 32768 therefore
    // allows 21 frames at scale 1, 5 at scale 2 and 1 at scale 4. The frame count is bounded
    // first, which keeps the product small.
    if (frames < 1 || frames > 255 || frames * scale * scale * 1496 > 32768) return false;
    const Image decoded = decodePngQuietly(byteSpan(bytes));
    if (decoded.width != width || decoded.height != height) return false;

    CapeImage out;
    out.scale = static_cast<std::uint8_t>(scale);
    out.frames = static_cast<std::uint8_t>(frames);
    const std::size_t rowBytes = static_cast<std::size_t>(22 * scale) * 4;
    out.pixels.reserve(rowBytes * static_cast<std::size_t>(17 * scale * frames));
    for (int f = 0; f < frames; ++f) {
        for (int r = 0; r < 17 * scale; ++r) {
            // Frames are 32 * scale rows apart in the PNG although only 17 * scale are kept: at
            // scale 2, frame 1 starts at row 64.
            const std::size_t sourceRow = static_cast<std::size_t>(f * 32 * scale + r);
            const std::uint8_t* row =
                &decoded.pixels[sourceRow * static_cast<std::size_t>(width) * 4];
            for (int x = 0; x < 22 * scale; ++x) {
                // The PNG's own alpha is dropped, so capes that differ only in transparency get
                // the same id.
                out.pixels.insert(out.pixels.end(), row + x * 4, row + x * 4 + 3);
                out.pixels.push_back(255);
            }
        }
    }
    cape = std::move(out);
    return true;
}

std::string skinIdOf(const SkinPicture& picture) {
    return idOf(Bytes(picture));
}

// Scale and frame count are hashed ahead of the pixels because the pixel bytes alone don't tell
// the shape: 4 frames at scale 1 and 1 frame at scale 2 are both 5984 bytes.
std::string capeIdOf(const CapeImage& cape) {
    Sha512Stream stream;
    const std::uint8_t head[2] = {cape.scale, cape.frames};
    stream.add(Bytes(head, 2));
    stream.add(Bytes(cape.pixels));
    const Sha512Digest digest = stream.finish();
    return toHex(Bytes(digest.data(), 32));
}

std::string skinIdOfPng(std::string_view bytes) {
    SkinPicture picture;
    return validateSkin(bytes, picture) ? skinIdOf(picture) : std::string();
}

std::string capeIdOfPng(std::string_view bytes) {
    CapeImage cape;
    return validateCape(bytes, cape) ? capeIdOf(cape) : std::string();
}

bool isPictureId(std::string_view id) {
    return id.size() == 64 && std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Doesn't check the id; the read and store functions call isPictureId first, so that no separator
// or dot from an id reaches the path.
fs::path pictureFile(const PictureKind& kind, const fs::path& folder, std::string_view id) {
    return folder / kind.folder / (std::string(id) + ".png");
}

bool readCachedPicture(const PictureKind& kind, const fs::path& folder, std::string_view id,
                       std::string& out) {
    if (!isPictureId(id)) return false;
    std::string bytes;
    std::string unread;  // a missing or unreadable cache file is a miss
    // One byte more than allowed tells a file that is too big from one that just fits.
    if (!readFileLimited(pictureFile(kind, folder, id), kind.maxBytes + 1, bytes, unread) ||
        bytes.size() > kind.maxBytes) {
        return false;
    }
    // An invalid picture gives an empty id, which can't equal the 64-character one, so damaged and
    // misnamed files both end here.
    if (kind.idOfPng(bytes) != id) return false;
    out = std::move(bytes);
    return true;
}

bool storePicture(const PictureKind& kind, const fs::path& folder, std::string_view id,
                  std::string_view bytes, std::string& reason) {
    if (!isPictureId(id)) {
        reason = std::string("not a ") + kind.noun + " id";
        return false;
    }
    if (kind.idOfPng(bytes) != id) {
        reason = std::string("the ") + kind.noun + " downloaded isn't the one asked for";
        return false;
    }
    const fs::path file = pictureFile(kind, folder, id);
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);  // a failure shows at the write
    std::string error;
    if (!writeFileAtomically(file, bytes, error)) {
        reason = "could not write " + toUtf8(file) + ": " + error;
        return false;
    }
    return true;
}

bool providePicture(const PictureKind& kind, const PictureCaches& caches, const std::string& id,
                    const PictureDownload& download, std::string& png, std::string& reason) {
    // A failed cache read leaves its output alone, so clearing here means png holds nothing until
    // a source delivers.
    png.clear();
    if (readCachedPicture(kind, caches.folder, id, png)) return true;
    const bool copied =
        !caches.copyFrom.empty() && readCachedPicture(kind, caches.copyFrom, id, png);
    if (!copied && !download(id, png)) {
        png.clear();
        return false;
    }
    // A copied picture is stored like a downloaded one. If the write fails, the bytes are dropped
    // even though they were valid, because success promises a file in caches.folder.
    if (storePicture(kind, caches.folder, id, png, reason)) return true;
    png.clear();
    return false;
}

}  // namespace launcher
