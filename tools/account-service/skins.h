// Skin and cape pictures: the checks the launcher applies, the ids, and the capes every
// account owns here.
//
// A skin id is the first 32 bytes of the SHA-512 of the 64x64 RGBA picture after normalising
// (an old 64x32 skin brought to the new layout, base layers made opaque), in lower-case hex. A
// cape id is the same digest over the scale byte, the frames byte and the cropped, opaque pixels.
// So the id names the pixels, not the PNG file, exactly as the launcher computes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace launcher::service {

inline constexpr std::size_t kMaxSkinBytes = 32768;
inline constexpr std::size_t kMaxCapeBytes = 262144;

// Checks a skin PNG and gives its id; on failure `reason` is one of the launcher's sentences
// ("a skin is a PNG file of at most 32 KB", "not a PNG image",
// "a skin is 64x64 pixels (or an old 64x32 one)").
bool skinId(const std::string& png, std::string& id, std::string& reason);
// Checks a cape PNG and gives its id, scale and frame count.
bool capeId(const std::string& png, std::string& id, int& scale, int& frames);

struct Cape {
    std::string id;
    std::string name;
    int scale = 1;
    int frames = 1;
    std::string png;
};

// The capes of this service, drawn at start-up. Every account owns all of them.
class SkinCatalogue {
public:
    SkinCatalogue();
    const std::vector<Cape>& capes() const { return capes_; }
    const Cape* cape(const std::string& id) const;

private:
    std::vector<Cape> capes_;
};

// A PNG of an RGBA picture (used for the sample capes and by nothing the clients send).
std::string encodePng(int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace launcher::service
