// Skin and cape pictures: the checks the launcher applies, the ids, and the capes every
// account owns here.
//
// The checks and ids are the launcher's own (account/skin.h), so the two can never disagree: an
// id names the normalised pixels, not the PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "account/skin.h"

namespace launcher::service {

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

}  // namespace launcher::service
