// safeArchivePath takes hostile member names: an accepted name normalizes to a relative path
// that stays inside any folder, is accepted again unchanged, and holds no component that a
// Windows file system would refuse or read as a way out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "release/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view name(reinterpret_cast<const char*>(data), size);
    std::string normalized;
    if (!launcher::safeArchivePath(name, normalized)) {
        if (!normalized.empty()) std::abort();
        return 0;
    }
    if (normalized.size() > name.size()) std::abort();
    if (!normalized.empty() && (normalized.front() == '/' || normalized.back() == '/')) {
        std::abort();
    }
    if (normalized.find("//") != std::string::npos) std::abort();
    if (normalized.find_first_of("\\:*?\"<>|") != std::string::npos) std::abort();
    std::size_t start = 0;
    while (start < normalized.size()) {
        std::size_t slash = normalized.find('/', start);
        if (slash == std::string::npos) slash = normalized.size();
        std::string_view component = std::string_view(normalized).substr(start, slash - start);
        if (component == "." || component == ".." || component.back() == '.' ||
            component.back() == ' ' || component.size() > 255) {
            std::abort();
        }
        for (char c : component) {
            auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte == 0x7F) std::abort();
        }
        start = slash + 1;
    }
    std::string again;
    if (!launcher::safeArchivePath(normalized, again) || again != normalized) std::abort();
    std::filesystem::path base("/base");
    std::string joined = (base / normalized).lexically_normal().generic_string();
    if (!normalized.empty() && !joined.starts_with("/base/")) std::abort();
    return 0;
}
