// Page helpers: the scrolling view and the small Markdown-like notes of the news and log pages.
#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "ui/widgets.h"

namespace launcher {
namespace {

// Text without a break, even empty text, counts as one line, which matches the rows that drawLines
// draws.
int lineCount(std::string_view wrapped) {
    return static_cast<int>(std::count(wrapped.begin(), wrapped.end(), '\n')) + 1;
}

}  // namespace

// Input moves s.target at once and s.offset glides after it; the caller gets the offset rounded by
// roundUnits, while the exact value stays in s for the next frame.
int scrollView(Ui& ui, ScrollState& s, const Rect& view, float contentHeight) {
    // Content that fits in the view gives 0, which pins the page to its top and hides the scroll
    // bar.
    const float maxOffset = std::max(contentHeight - view.h, 0.0f);
    if (!ui.overlayOpen && ui.isHovered(view) && ui.input.wheel != 0) {
        s.target -= ui.input.wheel * 30;
    }
    // The arrow keys scroll the page when no list or text field took them.
    if (!ui.overlayOpen && (ui.input.keys & keyUp) != 0) s.target -= 30;
    if (!ui.overlayOpen && (ui.input.keys & keyDown) != 0) s.target += 30;
    // Clamping the target before the easing also pulls the page back when its content has become
    // shorter since the last frame.
    s.target = std::clamp(s.target, 0.0f, maxOffset);
    // The remaining distance shrinks by a factor that depends on elapsed time, so the glide lasts
    // equally long at any frame rate: after 1/60 s about 74% of it is left, after 0.1 s about 17%.
    s.offset = s.target + (s.offset - s.target) * std::exp(-18 * ui.dt);
    // The easing alone only creeps closer. Snapping makes the two values equal, so that the check
    // below stops asking for more frames.
    if (std::fabs(s.offset - s.target) < 0.3f) s.offset = s.target;
    s.offset = std::clamp(s.offset, 0.0f, maxOffset);
    if (s.offset != s.target) ui.keepAnimating();
    if (maxOffset > 0) {
        ui.fillRect({view.x + view.w - 3, view.y, 2, view.h}, 0x00000050);
        // The thumb takes the same share of the bar as the view does of the content, but at least
        // 12 units. A view of 200 over content of 800 gives 50, and offsets 0 to 600 then map to
        // tops 0 to 150.
        const float thumb = std::max(view.h * view.h / contentHeight, 12.0f);
        const auto top = static_cast<float>(roundUnits(s.offset / maxOffset * (view.h - thumb)));
        ui.fillRect({view.x + view.w - 3, view.y + top, 2, thumb}, 0xFFFFFF60);
    }
    return roundUnits(s.offset);
}

std::string stripMarkup(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // A link is replaced by its label, so "[here](page)" becomes "here". Without a "](" and a
        // ")" after it, the bracket is copied as ordinary text.
        if (c == '[') {
            const std::size_t middle = text.find("](", i + 1);
            const std::size_t close =
                middle == std::string_view::npos ? middle : text.find(')', middle + 2);
            if (close != std::string_view::npos) {
                out.append(text.substr(i + 1, middle - i - 1));
                i = close + 1;
                continue;
            }
        }
        if (c == '*' || c == '`' || (c == '_' && i + 1 < text.size() && text[i + 1] == '_')) {
            ++i;
            continue;
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

// Returns the height used from y down. With draw false it wraps and advances in the same way but
// paints nothing, so a caller can measure first and get the height that drawing will take.
float drawNotes(Ui& ui, float x, float y, float width, std::string_view text, bool draw) {
    const float step = ui.lineHeight + 1;
    const TextStyle body{1, true, false, TextAlign::left};
    const TextStyle heading{1, true, true, TextAlign::left};
    float cursor = y;
    bool seenText = false;

    auto drawLines = [&](float left, std::string_view wrapped, std::uint32_t colour,
                         const TextStyle& style) {
        // Rows are counted on a copy; cursor moves only in the code below, which runs whether or
        // not anything is drawn.
        float row = cursor;
        std::size_t start = 0;
        while (true) {
            const std::size_t end = wrapped.find('\n', start);
            ui.drawText(left, row,
                        wrapped.substr(start, end == std::string_view::npos ? std::string_view::npos
                                                                            : end - start),
                        colour, style);
            if (end == std::string_view::npos) break;
            start = end + 1;
            row += step;
        }
    };

    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = trimTextView(line);

        if (line.empty()) {
            // Blank lines before the first text take no room. Later ones add 4 units each,
            // including the empty line after a final line break.
            if (seenText) cursor += 4;
        } else if (line.front() == '#') {
            const std::size_t marks = line.find_first_not_of('#');
            const std::string_view title = marks == std::string_view::npos
                                               ? std::string_view{}
                                               : trimTextView(line.substr(marks));
            // A line of only "#" marks has no title and takes no room.
            if (!title.empty()) {
                seenText = true;
                // The extra gap separates a heading from what is above it, so a heading at the
                // very top gets none.
                if (cursor > y) cursor += 3;
                const std::string wrapped = ui.wrapText(stripMarkup(title), width, heading);
                if (draw) drawLines(x, wrapped, colourHighlight, heading);
                cursor += lineCount(wrapped) * step + 2;
            }
        } else if (line.starts_with("- ") || line.starts_with("* ")) {
            seenText = true;
            // The text starts 10 units in to clear the square, so it must wrap 10 units earlier to
            // end at the same right edge.
            const std::string wrapped = ui.wrapText(stripMarkup(line.substr(2)), width - 10, body);
            if (draw) {
                ui.fillRect({x + 2, cursor + 3, 3, 3}, colourHighlight);
                drawLines(x + 10, wrapped, 0xDADDE6FF, body);
            }
            cursor += lineCount(wrapped) * step;
        } else {
            seenText = true;
            const std::string wrapped = ui.wrapText(stripMarkup(line), width, body);
            if (draw) drawLines(x, wrapped, 0xDADDE6FF, body);
            cursor += lineCount(wrapped) * step;
        }
        if (end == text.size()) break;
    }
    return cursor - y;
}

}  // namespace launcher
