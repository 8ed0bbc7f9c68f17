// parseUrl and the rules built on it take hostile text: no crash, and a parsed URL keeps its
// invariants.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "net/url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto url = launcher::parseUrl(text);
    launcher::isAllowedUrl(text);
    if (url) {
        if (url->target.empty() || url->target[0] != '/') std::abort();
        if (url->target.find('#') != std::string::npos) std::abort();
        if (url->port == 0 || url->host.empty()) std::abort();
        std::size_t half = size / 2;
        launcher::resolveRedirect(*url, text.substr(half));
    }
    launcher::percentEncode(text);
    return 0;
}
