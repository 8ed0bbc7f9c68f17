// Layout shared by the screens, in GUI units.
#pragma once

#include "ui/input.h"
#include "ui/ui.h"

namespace launcher {

inline constexpr float kPlayBarHeight = 58;
inline constexpr float kSidebarWidth = 112;

// The page area to the right of the sidebar and above the play bar.
inline Rect contentRect(const Ui& ui) {
    return {kSidebarWidth, 0, ui.width - kSidebarWidth, ui.height - kPlayBarHeight};
}

// The frame's input with the pointer outside the window and no presses, wheel, text or keys
// (mouseDown, clicks and shift stay): what everything under a modal overlay sees.
InputState blankInput(const InputState& input);

}  // namespace launcher
