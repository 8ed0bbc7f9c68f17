// Text helpers: control-byte removal, the plain-text check, trimming and human-readable sizes.
#include "base/text.h"

#include <cstdio>

namespace launcher {

namespace {

// The length of the valid UTF-8 character at the start of `text`, or 0 when it is not one.
std::size_t utf8Length(std::string_view text) {
    // `text` must not be empty, as its first byte is read at once.
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    std::uint32_t code = 0;
    // The lead bytes left out cannot start a valid character: 80 to BF are continuation bytes, C0
    // and C1 would only give overlong forms, and F5 upwards lies past U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits. E2 82 AC starts with 2, becomes 0x82 and then
        // 0x20AC, the euro sign.
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // These cases have well-formed bytes and show only in the decoded value: E0 80 80 decodes to
    // 0, which needs no three bytes, and ED A0 80 decodes to the surrogate D800.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return overlong || surrogate || code > 0x10FFFF ? 0 : length;
}

bool isControl(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

}  // namespace

std::string cleanText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up belong to multi-byte UTF-8 characters and are kept unchanged.
        if (isControl(byte)) continue;
        out.push_back(c);
    }
    return out;
}

bool isPlainText(std::string_view text) {
    while (!text.empty()) {
        const std::size_t length = utf8Length(text);
        // Looking at the first byte is enough, because the control characters tested for are one
        // byte long and the other bytes of a longer character are 0x80 or more.
        if (length == 0 || isControl(static_cast<unsigned char>(text[0]))) return false;
        text.remove_prefix(length);
    }
    return true;
}

std::string visibleText(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        std::size_t length = utf8Length(text);
        const auto first = static_cast<unsigned char>(text[0]);
        if (length == 0 || isControl(first)) {
            static const char hex[] = "0123456789ABCDEF";
            out += "\\x";
            out += hex[first >> 4];
            out += hex[first & 0xF];
            // Only the one bad byte is consumed, so a valid character right after it is kept. C3
            // 28 becomes "\xC3(", since 28 does not continue C3.
            length = 1;
        } else {
            out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    return out;
}

std::string_view trimTextView(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n";
    std::size_t first = text.find_first_not_of(kBlanks);
    // Text of blanks only, or none, ends here; substr would throw on a start of npos.
    if (first == std::string_view::npos) return {};
    std::size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

std::string trimText(std::string_view text) {
    return std::string(trimTextView(text));
}

std::string formatSize(std::uint64_t bytes) {
    // Ample for the largest input: 2^64 - 1 bytes print as "18446744073.71 GB".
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
        // A last line without a line feed ends at the end of the text. `start` then moves past the
        // size, which ends the loop.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        // "a:b:c" gives the key "a" and the value "b:c", and ":x" gives an empty key. Neither part
        // is trimmed. Both are views into `text`, so `take` must copy what it wants to keep beyond
        // the text's lifetime.
        take(line.substr(0, colon), line.substr(colon + 1));
    }
}

}  // namespace launcher
