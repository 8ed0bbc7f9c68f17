// A UI context with the real embedded art and a batch to draw into, without a window.
#pragma once

#include <gtest/gtest.h>

#include "gfx/ui_renderer.h"
#include "ui/ui.h"
#include "ui/ui_art.h"

namespace launcher::testing {

// The art is built once per test program: the font and the atlas do not change.
inline const Ui& builtArt() {
    static const Ui art = [] {
        Ui ui;
        buildUiImages(ui);
        return ui;
    }();
    return art;
}

class UiFixture : public ::testing::Test {
protected:
    UiFixture() {
        const Ui& art = builtArt();
        ui.font = art.font;
        ui.atlas = art.atlas;
        ui.sprites = art.sprites;
    }

    // Starts a frame of widthPx x heightPx pixels (scale 2 at the default 1280 x 720).
    void frame(const InputState& input = {}, int widthPx = 1280, int heightPx = 720,
               float dt = 1.0f / 60) {
        ui.beginFrame(batch, widthPx, heightPx, dt, input);
    }

    static InputState pointer(float xPx, float yPx, bool pressed = false) {
        InputState input;
        input.mouseX = xPx;
        input.mouseY = yPx;
        input.mousePressed = pressed;
        input.mouseDown = pressed;
        return input;
    }

    // The pixel rectangle of quad i of the batch.
    PixelRect quad(std::size_t i) const {
        const UiVertex& a = batch.vertices.at(i * 6);
        const UiVertex& c = batch.vertices.at(i * 6 + 2);
        return {static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(c.x - a.x),
                static_cast<int>(c.y - a.y)};
    }
    std::size_t quadCount() const { return batch.vertices.size() / 6; }
    std::uint32_t quadColour(std::size_t i) const {
        const UiVertex& v = batch.vertices.at(i * 6);
        return (std::uint32_t{v.r} << 24) | (std::uint32_t{v.g} << 16) | (std::uint32_t{v.b} << 8) |
               v.a;
    }

    Ui ui;
    UiRenderer batch;
};

}  // namespace launcher::testing
