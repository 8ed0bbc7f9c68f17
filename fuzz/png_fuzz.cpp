// decodePngQuietly takes skins and capes from players' files and the account service: no crash,
// no read out of bounds, and a picture it gives has the size its pixels hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "base/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const launcher::Image image = launcher::decodePngQuietly(std::span(data, size));
    if (!image.empty() && image.pixels.size() != std::size_t(image.width) * image.height * 4) {
        std::abort();
    }
    return 0;
}
