// Text helpers: control-byte removal, trimming and human-readable sizes.
#include "base/text.h"

#include <cstdio>

namespace launcher {

std::string cleanText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up belong to multi-byte UTF-8 characters and are kept unchanged.
        if (byte < 0x20 || byte == 0x7F) continue;
        out.push_back(c);
    }
    return out;
}

std::string_view trimTextView(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n";
    std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    std::size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

std::string trimText(std::string_view text) {
    return std::string(trimTextView(text));
}

std::string formatSize(std::uint64_t bytes) {
    char buffer[64];
    if (bytes < 1000) {
        std::snprintf(buffer, sizeof buffer, "%llu B", static_cast<unsigned long long>(bytes));
    } else if (bytes < 1000000) {
        std::snprintf(buffer, sizeof buffer, "%.0f KB", static_cast<double>(bytes) / 1e3);
    } else if (bytes < 1000000000) {
        std::snprintf(buffer, sizeof buffer, "%.1f MB", static_cast<double>(bytes) / 1e6);
    } else {
        std::snprintf(buffer, sizeof buffer, "%.2f GB", static_cast<double>(bytes) / 1e9);
    }
    return buffer;
}

void forEachKeyValueLine(std::string_view text,
                         const std::function<void(std::string_view, std::string_view)>& take) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        take(line.substr(0, colon), line.substr(colon + 1));
    }
}

}  // namespace launcher
