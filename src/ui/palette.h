// The named colours of the interface, 0xRRGGBBAA with straight alpha.
#pragma once

#include <cstdint>

namespace launcher {

inline constexpr std::uint32_t colourBackground = 0x101218FF;    // window background
inline constexpr std::uint32_t colourSidebar = 0x15171BD8;       // navigation sidebar
inline constexpr std::uint32_t colourOutline = 0x0C0D10FF;       // outlines, idle widget bodies
inline constexpr std::uint32_t colourText = 0xE4E6EEFF;          // field text, caret, arrows
inline constexpr std::uint32_t colourBody = 0xC8CCD8FF;          // body text on cards
inline constexpr std::uint32_t colourMuted = 0x98A2B8FF;         // secondary text, work going on
inline constexpr std::uint32_t colourAccent = 0xF0B74AFF;        // focus, selection, chevrons
inline constexpr std::uint32_t colourAccentText = 0xFFD98AFF;    // hovered or selected labels
inline constexpr std::uint32_t colourHighlight = 0xFFD66BFF;     // highlighted words
inline constexpr std::uint32_t colourError = 0xFF6B6BFF;         // failures
inline constexpr std::uint32_t colourSuccess = 0x8FE388FF;       // finished changes
inline constexpr std::uint32_t colourLabel = 0xF2F2F2FF;         // idle button labels
inline constexpr std::uint32_t colourDisabled = 0x8A8F99FF;      // disabled labels
inline constexpr std::uint32_t colourPlaceholder = 0x6C7284FF;   // empty-field placeholders
inline constexpr std::uint32_t colourCard = 0x1F2228F0;          // card fill
inline constexpr std::uint32_t colourDivider = 0xFFFFFF14;       // 1-unit divider lines
inline constexpr std::uint32_t colourWhite = 0xFFFFFFFF;         // titles, the player's name
inline constexpr std::uint32_t colourLinkHover = 0xFFF3A8FF;     // hovered links and list rows
inline constexpr std::uint32_t colourSignedIn = 0x9CF0A8FF;      // "Logged in"
inline constexpr std::uint32_t colourPlayBar = 0x15171BF4;       // the play bar's band
inline constexpr std::uint32_t colourPlayLabel = 0x2A1A04FF;     // the Play button's label
inline constexpr std::uint32_t colourProgressRest = 0x5A4018C0;  // the Play button's unfilled part
inline constexpr std::uint32_t colourDim = 0x000000B0;           // behind a modal screen
inline constexpr std::uint32_t colourModalCard = 0x0D0F16F4;     // the sign-in panel
inline constexpr std::uint32_t colourModalOutline = 0xFFFFFF26;  // its outline
inline constexpr std::uint32_t colourModalDivider = 0xFFFFFF20;  // its divider line
inline constexpr std::uint32_t colourListCard = 0x101219F4;      // a drop-down list's panel
inline constexpr std::uint32_t colourListOutline = 0xFFFFFF30;   // its outline
inline constexpr std::uint32_t colourListHover = 0xFFFFFF22;     // its hovered row

}  // namespace launcher
