// base64Decode takes the account service's fields and release signatures: no crash, and what it
// accepts re-encodes to the same text (strict decoding has one spelling per byte string).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "crypto/encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::uint8_t> out;
    if (launcher::base64Decode(text, out)) {
        if (launcher::base64Encode(launcher::Bytes(out)) != text) std::abort();
    }
    std::vector<std::uint8_t> hex;
    launcher::fromHex(text, size / 2, hex);
    return 0;
}
