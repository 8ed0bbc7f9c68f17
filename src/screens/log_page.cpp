// The log page: the launcher's own lines and the game's output, the buttons that copy the log or
// open the data folder, and after a crash the panel with the exit code and the game's last lines.
// The log is wrapped into display lines once per change of the log or of the width (the cache
// the application owns and refreshes through refreshLogLines); an idle page only draws the lines
// in view.
#include <algorithm>
#include <cmath>
#include <string>

#include "base/text.h"
#include "platform/names.h"
#include "screens/screens.h"
#include "ui/palette.h"
#include "ui/widgets.h"

namespace launcher {

namespace {

constexpr float kLineStep = 10;  // units from one log line to the next
constexpr std::uint32_t kErrorColour = 0xFF8A80FF;
constexpr std::uint32_t kGameColour = 0xC9CDD8FF;
constexpr std::uint32_t kInfoColour = 0x8FD3FFFF;

int lineCount(const std::string& wrapped) {
    return static_cast<int>(std::count(wrapped.begin(), wrapped.end(), '\n')) + 1;
}

// From GUI scale 3 on, the log text is one scale smaller: while this lives, the frame's scale
// and size are the smaller scale's, so that the log's lines are laid out in the smaller units;
// they are put back when it goes.
class LogTextUnits {
public:
    explicit LogTextUnits(Ui& ui)
        : ui_(ui), scale_(ui.guiScale), width_(ui.width), height_(ui.height) {
        if (scale_ < 3) return;
        const int smaller = std::max(scale_ - 1, 1);
        k_ = static_cast<float>(scale_) / static_cast<float>(smaller);
        ui.guiScale = smaller;
        ui.width = width_ * k_;
        ui.height = height_ * k_;
    }
    ~LogTextUnits() {
        ui_.guiScale = scale_;
        ui_.width = width_;
        ui_.height = height_;
    }
    LogTextUnits(const LogTextUnits&) = delete;
    LogTextUnits& operator=(const LogTextUnits&) = delete;
    // Log text units per page unit.
    float k() const { return k_; }

private:
    Ui& ui_;
    int scale_;
    float width_;
    float height_;
    float k_ = 1;
};

// The page's column (inside its margins) and the width the log's lines take in its panel, in
// log text units.
float columnWidth(const Rect& page) {
    return page.w - 20;
}
float lineWidth(const Rect& page, float k) {
    return (columnWidth(page) - 14) * k;
}

void rebuild(Ui& ui, LogLinesCache& cache, const LauncherLog& log, float width) {
    const LogSnapshot snapshot = log.logSnapshot();
    cache.generation = snapshot.generation;
    cache.width = width;
    ++cache.rebuilds;
    cache.lines.clear();
    const TextStyle style{1, true, false, TextAlign::left};
    // Game lines stand two spaces in; wrapping would eat spaces at a line's start, so the text is
    // wrapped to the rest of the width and every piece of it gets the two spaces.
    const std::string indent = "  ";
    const float indentWidth = ui.measureText(indent, style);
    for (const LogLine& line : snapshot.lines) {
        std::uint32_t colour = kInfoColour;
        std::string prefix;
        switch (line.kind) {
            case LogKind::error:
                colour = kErrorColour;
                break;
            case LogKind::game:
                colour = kGameColour;
                prefix = indent;
                break;
            case LogKind::info:
                break;
        }
        const std::string wrapped =
            ui.wrapText(line.text, prefix.empty() ? width : width - indentWidth, style);
        std::size_t start = 0;
        while (true) {
            const std::size_t end = wrapped.find('\n', start);
            cache.lines.push_back(
                {colour, prefix + wrapped.substr(start, end == std::string::npos ? std::string::npos
                                                                                 : end - start)});
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
}

// The crash panel at (lx, py) of width lw; returns its height.
float drawCrashPanel(Ui& ui, float lx, float py, float lw, const LogPageView& view,
                     ScreenRequests& requests) {
    const TextStyle text{1, true, false, TextAlign::left};
    const std::string message =
        ui.wrapText("It stopped with exit code " + std::to_string(view.exitCode) +
                        ". The last lines it wrote are below; Copy puts them on the clipboard.",
                    lw - 20, text);
    std::string lines = trimText(view.lastLines);
    if (lines.empty()) lines = "(it wrote nothing)";
    const float a = kLineStep * static_cast<float>(lineCount(message));
    const float b = kLineStep * static_cast<float>(lineCount(lines));
    const float ph = a + b + 56;

    card(ui, {lx, py, lw, ph}, 0x2A0E10E8);
    pixelOutline(ui, {lx, py, lw, ph}, 0xFF6B6BB0);
    ui.drawText(lx + 10, py + 8, "Brickwald crashed", colourError,
                TextStyle{1, true, true, TextAlign::left});
    ui.drawText(lx + 10, py + 20, message, 0xE8D8D8FF, text);
    ui.pushClip({lx + 10, py + 24 + a, lw - 20, b});
    ui.drawText(lx + 12, py + 24 + a, lines, 0xB8A8A8FF,
                TextStyle{1, false, false, TextAlign::left});
    ui.popClip();
    if (button(ui, {lx + 10, py + ph - 24, 110, 16}, "Copy crash report")) {
        requests.copyCrashReport = true;
    }
    if (button(ui, {lx + 126, py + ph - 24, 70, 16}, "Dismiss")) requests.dismissCrash = true;
    return ph;
}

}  // namespace

void refreshLogLines(Ui& ui, const Rect& page, const LauncherLog& log, LogLinesCache& cache) {
    const LogTextUnits units(ui);
    const float width = lineWidth(page, units.k());
    if (log.generation() == cache.generation && width == cache.width) return;
    rebuild(ui, cache, log, width);
}

std::string crashReportText(const std::string& version, std::int32_t exitCode,
                            const std::string& logText) {
    return "Brickwald " + version + " crashed (exit code " + std::to_string(exitCode) + ") on " +
           platform::releasePlatformName() + "\n\n" + logText;
}

void drawLogPage(Ui& ui, const Rect& r, const LogPageView& view, ScreenRequests& requests) {
    const float lx = r.x + 10;
    const float ty = r.y + 10;
    const float lw = columnWidth(r);

    const TextStyle bold{1, true, true, TextAlign::left};
    const float titleW = ui.drawText(lx, ty + 4, "Launcher Log", colourWhite, bold);
    // On a narrow page the line gives way to the buttons rather than running under them.
    ui.pushClip({lx + titleW + 8, ty, std::max(lw - 166 - 8 - titleW - 8, 1.0f), 16});
    ui.drawText(lx + titleW + 8, ty + 4, "the launcher's own lines, then the game's output",
                colourMuted, TextStyle{1, true, false, TextAlign::left});
    ui.popClip();

    const Rect copy{lx + lw - 166, ty, 80, 16};
    if (button(ui, copy, "Copy log")) requests.copyLog = true;
    if (ui.isHovered(copy)) {
        ui.setTooltip("Puts the whole log on the clipboard, to share when asking for help.");
    }
    const Rect open{lx + lw - 80, ty, 80, 16};
    if (button(ui, open, "Open folder")) requests.openFolder = true;
    if (ui.isHovered(open)) {
        ui.setTooltip("Opens the data folder: launcher_log.txt, saves, versions.");
    }

    float py = ty + 22;
    if (view.crashed) py += drawCrashPanel(ui, lx, py, lw, view, requests) + 8;

    const Rect panel{lx, py, lw, r.y + r.h - 10 - py};
    card(ui, panel, 0x07080CE0);

    // Everything below is laid out in the log text's units.
    const LogTextUnits units(ui);
    const float k = units.k();
    const Rect area{(panel.x + 6) * k, (panel.y + 4) * k, lineWidth(r, k), (panel.h - 8) * k};

    const std::size_t count = view.lines != nullptr ? view.lines->lines.size() : 0;
    const float ch = static_cast<float>(count) * kLineStep;
    const float bottom = std::max(0.0f, ch - area.h);
    ScrollState scroll = view.scroll;
    if (view.followLog) scroll.target = bottom;
    const bool wheel = ui.input.wheel != 0 || (ui.input.keys & (keyUp | keyDown)) != 0;
    const auto o = static_cast<float>(scrollView(ui, scroll, area, ch));
    if (scroll != view.scroll) requests.logScroll = scroll;
    if (wheel) {
        const bool follow = scroll.target >= bottom - 1;
        if (follow != view.followLog) requests.followLog = follow;
    }

    ui.pushClip(area);
    if (count > 0) {
        const TextStyle style{1, false, false, TextAlign::left};
        const auto first = static_cast<std::size_t>(std::max(0.0f, std::floor(o / kLineStep)));
        const std::size_t last =
            std::min(static_cast<std::size_t>(std::floor((o + area.h) / kLineStep)) + 1, count);
        for (std::size_t i = first; i < last; ++i) {
            const LogLinesCache::Line& line = view.lines->lines[i];
            ui.drawText(area.x, area.y + kLineStep * static_cast<float>(i) - o, line.text,
                        line.colour, style);
        }
    } else {
        ui.drawText(area.x + area.w / 2, std::round(area.y + (area.h - ui.capHeight) / 2),
                    "Nothing yet", colourMuted, TextStyle{1, true, false, TextAlign::centre});
    }
    ui.popClip();
}

}  // namespace launcher
