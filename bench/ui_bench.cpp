// UI figures: building the UI art at start-up (font glyphs, sprites, atlas packing; without the
// texture upload), and building one frame's batch for a screen of 400 widgets and 2,000 glyphs
// (widget logic, text layout and quads; not the back end's drawing).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ui/ui_art.h"
#include "ui/widgets.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace launcher;

double millis(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Figures {
    double median;
    double p99;
    double best;
};

Figures summarise(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples[samples.size() * 99 / 100], samples.front()};
}

// 100 each of buttons, navigation items, choices and check boxes, then body text up to 2,000
// glyphs in all. Returns the number of characters drawn.
std::size_t drawScreen(Ui& ui, const std::string& body) {
    constexpr ButtonStyle kStyles[] = {ButtonStyle::normal, ButtonStyle::primary,
                                       ButtonStyle::danger};
    std::size_t glyphs = 0;
    bool value = false;
    for (int i = 0; i < 100; ++i) {
        const float x = static_cast<float>(i % 10) * 64;
        const float y = static_cast<float>(i / 10) * 36;
        const std::string label = "N" + std::to_string(i);
        button(ui, {x, y, 60, 16}, label, 1, i % 7 != 0, kStyles[i % 3]);
        navItem(ui, {x, y + 16, 60, 16}, label, 1, i == 5);
        choice(ui, {x + 640, y, 60, 16}, "Mode", "On");
        checkbox(ui, x + 640, y + 18, label, value);
        glyphs += label.size() * 3 + 6;
    }
    ui.drawText(4, 380, body, colourBody);
    return glyphs + body.size();
}

}  // namespace

int main() {
    // Start-up: the art built from the embedded font and sprites.
    std::vector<double> startSamples;
    Ui ui;
    for (int i = 0; i < 30; ++i) {
        Ui fresh;
        const auto start = Clock::now();
        buildUiImages(fresh);
        startSamples.push_back(millis(Clock::now() - start));
        if (i == 0) ui = std::move(fresh);
    }
    const Figures art = summarise(startSamples);
    std::printf(
        "ui art build (font + 30 sprites + atlas %dx%d): median %.2f ms, best %.2f ms "
        "(target < 30 ms)\n",
        ui.atlas.width, ui.atlas.height, art.median, art.best);

    // One frame of a busy screen.
    std::string body;
    std::size_t labelGlyphs = 0;
    for (int i = 0; i < 100; ++i)
        labelGlyphs += (1 + std::to_string(i).size()) * 3 + 6;
    while (body.size() + labelGlyphs < 2000)
        body += "The quick brown fox jumps. ";
    UiRenderer batch;
    InputState input;
    input.mouseX = 300;
    input.mouseY = 100;
    std::vector<double> frameSamples;
    std::size_t glyphs = 0;
    for (int i = 0; i < 2000; ++i) {
        const auto start = Clock::now();
        ui.beginFrame(batch, 1920, 1080, 1.0f / 60, input);
        glyphs = drawScreen(ui, body);
        ui.endFrame();
        frameSamples.push_back(millis(Clock::now() - start));
    }
    const Figures frame = summarise(frameSamples);
    std::printf(
        "frame batch (400 widgets, ~%zu glyphs, %zu vertices, %zu draw commands): "
        "median %.3f ms, p99 %.3f ms, best %.3f ms (target < 1 ms)\n",
        glyphs, batch.vertices.size(), batch.commands.size(), frame.median, frame.p99, frame.best);
    return 0;
}
