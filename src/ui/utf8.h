// Lenient UTF-8 reading, as the toolkit's text drawing and editing read texts.
#pragma once

#include <cstdint>
#include <string_view>

namespace launcher {

// Reads the character at pos and moves pos past it. A byte below 0x80 is itself; a stray
// continuation byte is its own low six bits; a lead byte takes up to 1, 2 or 3 following
// continuation bytes, and any other byte ends the sequence early. pos must be < text.size().
inline std::uint32_t nextCodePoint(std::string_view text, std::size_t& pos) {
    const auto lead = static_cast<std::uint8_t>(text[pos++]);
    if (lead < 0x80) return lead;
    if (lead < 0xC0) return lead & 0x3Fu;
    int more = 0;
    std::uint32_t cp = 0;
    if (lead < 0xE0) {
        cp = lead & 0x1Fu;
        more = 1;
    } else if (lead < 0xF0) {
        cp = lead & 0x0Fu;
        more = 2;
    } else {
        cp = lead & 0x07u;
        more = 3;
    }
    while (more-- > 0 && pos < text.size()) {
        const auto b = static_cast<std::uint8_t>(text[pos]);
        if ((b & 0xC0) != 0x80) break;
        cp = (cp << 6) | (b & 0x3Fu);
        ++pos;
    }
    return cp;
}

}  // namespace launcher
