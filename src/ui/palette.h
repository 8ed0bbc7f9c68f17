// The named colours of the interface, 0xRRGGBBAA with straight alpha.
#pragma once

#include <cstdint>

namespace launcher {

inline constexpr std::uint32_t colourBackground = 0x101218FF;   // window background
inline constexpr std::uint32_t colourSidebar = 0x15171BD8;      // navigation sidebar
inline constexpr std::uint32_t colourOutline = 0x0C0D10FF;      // outlines, idle widget bodies
inline constexpr std::uint32_t colourText = 0xE4E6EEFF;         // field text, caret, arrows
inline constexpr std::uint32_t colourBody = 0xC8CCD8FF;         // body text on cards
inline constexpr std::uint32_t colourMuted = 0x98A2B8FF;        // secondary text, work going on
inline constexpr std::uint32_t colourAccent = 0xF0B74AFF;       // focus, selection, chevrons
inline constexpr std::uint32_t colourAccentText = 0xFFD98AFF;   // hovered or selected labels
inline constexpr std::uint32_t colourHighlight = 0xFFD66BFF;    // highlighted words
inline constexpr std::uint32_t colourError = 0xFF6B6BFF;        // failures
inline constexpr std::uint32_t colourSuccess = 0x8FE388FF;      // finished changes
inline constexpr std::uint32_t colourLabel = 0xF2F2F2FF;        // idle button labels
inline constexpr std::uint32_t colourDisabled = 0x8A8F99FF;     // disabled labels
inline constexpr std::uint32_t colourPlaceholder = 0x6C7284FF;  // empty-field placeholders
inline constexpr std::uint32_t colourCard = 0x1F2228F0;         // card fill
inline constexpr std::uint32_t colourDivider = 0xFFFFFF14;      // 1-unit divider lines

}  // namespace launcher
