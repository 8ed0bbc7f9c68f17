// The skin page: the player's figure from the front and the back (with the worn cape), the arm
// model, the skin file, the way back to the default skin and the cape choice.
#include <algorithm>
#include <cmath>

#include "screens/screens.h"
#include "ui/palette.h"
#include "ui/widgets.h"

namespace launcher {

namespace {

// Skin pixels per GUI unit of the figures.
constexpr float kFigureScale = 4;

// One body part: its base and overlay places in the skin, its size, and where it stands in the
// front and back views (skin pixels). `arm`: its width is the arm width.
struct BodyPart {
    // Top left corners of the part's unfolded box in the skin, for the base layer and the overlay.
    // The visible faces lie further in; drawFigure works out where.
    float baseU, baseV, overU, overV;
    // Width, height and depth. The depth is never drawn as such, but it is needed to find the
    // faces in the unfolded box.
    float w, h, d;
    bool arm;
    // Front and back positions; for arms the x depends on the arm width (see partX).
    float frontX, frontY, backX, backY;
    // Rule 1 is for the arm on the left of the picture, whose inner edge must stay at the body's
    // edge, x = 4: it starts at 0 when four wide and at 1 when three wide. The other arm starts at
    // 12, the body's right edge, whatever its width.
    int frontArmRule, backArmRule;  // 0: fixed x; 1: x = 4 - armWidth
};

// The parts fill 16 by 32 skin pixels: head from 0 to 8, body and arms from 8 to 20, legs from 20
// to 32. Left and right limbs change places between the two views.
constexpr BodyPart kParts[] = {
    {0, 0, 32, 0, 8, 8, 8, false, 4, 0, 4, 0, 0, 0},       // head
    {16, 16, 16, 32, 8, 12, 4, false, 4, 8, 4, 8, 0, 0},   // body
    {40, 16, 40, 32, 4, 12, 4, true, 0, 8, 12, 8, 1, 0},   // right arm
    {32, 48, 48, 48, 4, 12, 4, true, 12, 8, 0, 8, 0, 1},   // left arm
    {0, 16, 0, 32, 4, 12, 4, false, 4, 20, 8, 20, 0, 0},   // right leg
    {16, 48, 0, 48, 4, 12, 4, false, 8, 20, 4, 20, 0, 0},  // left leg
};

// Draws one view of the figure with its top left corner at x, y. The caller must have checked that
// the skin is valid.
void drawFigure(Ui& ui, const Texture& skin, float x, float y, bool back, float armWidth) {
    // The whole base layer goes first, so that the overlay of each part lies over the base of its
    // neighbours too.
    for (int layer = 0; layer < 2; ++layer) {
        for (const BodyPart& part : kParts) {
            const float w = part.arm ? armWidth : part.w;
            const float u = layer == 0 ? part.baseU : part.overU;
            const float v = layer == 0 ? part.baseV : part.overV;
            // A part's faces lie side by side: side, front, side, back. The front therefore starts
            // one depth in, the back two depths and one width in. For the right arm's base at u =
            // 40 the front starts at 44 and the back at 52, or at 51 with slim arms.
            const float faceU = back ? u + 2 * part.d + w : u + part.d;
            const float faceV = v + part.d;
            const int rule = back ? part.backArmRule : part.frontArmRule;
            const float px = rule == 1 ? 4 - armWidth : (back ? part.backX : part.frontX);
            const float py = back ? part.backY : part.frontY;
            // Dividing by 64 turns skin pixels into texture fractions, whatever the texture's real
            // size, so the skin must be in the 64x64 layout.
            ui.drawImageRegion(skin,
                               {x + px * kFigureScale, y + py * kFigureScale, w * kFigureScale,
                                part.h * kFigureScale},
                               colourWhite, faceU / 64, faceV / 64, (faceU + w) / 64,
                               (faceV + part.h) / 64);
        }
    }
}

}  // namespace

void drawSkinPage(Ui& ui, const Rect& page, const SkinPageView& view, ScreenRequests& requests) {
    const bool hasCapes = view.capes != nullptr && !view.capes->empty();
    const float w = std::min(430.0f, page.w - 40);
    // 40 above the figure box, its 154 and 12 below make 206. The cape row adds 24, the same
    // amount by which it pushes the status text down.
    const float h = 206 + (hasCapes ? 24.0f : 0.0f);
    const float x = std::round((page.w - w) / 2) + page.x;
    const float y = std::round(std::max(10.0f, (page.h - h) / 2)) + page.y;
    fadedCard(ui, {x, y, w, h}, 1, colourCard);
    ui.drawText(x + 12, y + 10, "Skin", colourWhite, TextStyle{1, true, true, TextAlign::left});
    ui.drawText(x + 12, y + 22, "How other players see you", colourMuted);

    // Each figure is 16 * 4 = 64 wide and 128 high. Two of them with gaps of 12 before, between
    // and after fill the width of 164, which puts the second one at 88.
    const Rect box{x + 12, y + 40, 164, 154};
    ui.fillRect(box, 0x00000060);
    pixelOutline(ui, box, 0xFFFFFF14);
    if (view.skin != nullptr && view.skin->valid()) {
        // The figures follow previewSlim, while the arm buttons below follow pageSlim; the two
        // flags are separate.
        const float armWidth = view.previewSlim ? 3 : 4;
        drawFigure(ui, *view.skin, box.x + 12, box.y + 8, false, armWidth);
        const float backX = box.x + 88;
        drawFigure(ui, *view.skin, backX, box.y + 8, true, armWidth);
        // Drawn after the back figure so that it covers the body. The frame count must be above
        // zero because it is used as a divisor below.
        if (view.cape != nullptr && view.cape->valid() && view.capeFrames > 0) {
            const int n = view.capeFrames;
            // Each frame lasts 100 milliseconds. With 4 frames, 750 milliseconds gives 7 % 4 = 3,
            // the last frame.
            const int f =
                n == 1 ? 0 : static_cast<int>((view.millis / 100) % static_cast<std::uint64_t>(n));
            // The cape is 10 wide on a figure of 16, so it starts 3 in, and it hangs from the
            // head's lower edge at 8. The frames are stacked in the texture, 17 rows each, and the
            // first row of each is skipped: frame 3 of 4 uses rows 52 to 68 of 68.
            ui.drawImageRegion(*view.cape,
                               {backX + 3 * kFigureScale, box.y + 8 + 8 * kFigureScale,
                                10 * kFigureScale, 16 * kFigureScale},
                               colourWhite, 1.0f / 22, static_cast<float>(17 * f + 1) / (17.0f * n),
                               11.0f / 22, static_cast<float>(17 * f + 17) / (17.0f * n));
        }
    }
    const TextStyle centred{1, true, false, TextAlign::centre};
    ui.drawText(box.x + 12 + 32, box.y + box.h - 13, "Front", colourMuted, centred);
    ui.drawText(box.x + 88 + 32, box.y + box.h - 13, "Back", colourMuted, centred);

    const float cx = box.x + 178;
    const float cw = x + w - 12 - cx;
    if (view.signedIn) {
        // While this is false the controls are still drawn, but the skin and cape can't be
        // changed.
        const bool enabled = view.online && !view.busy && view.skinKnown;
        ui.drawText(cx, box.y + 5, "Arms", colourBody);
        // The label takes 40 and the gap between the buttons 4. At the full card width cw is 228,
        // so each button is 92 wide.
        const float bw = std::floor((cw - 44) / 2);
        const Rect classic{cx + 40, box.y, bw, 18};
        const Rect slim{cx + 44 + bw, box.y, bw, 18};
        // A click on the arm model already in use makes no request; the same goes for the other
        // button.
        if (button(ui, classic, "Classic", 1, enabled) && view.pageSlim) requests.skinSlim = false;
        if (ui.isHovered(classic)) ui.setTooltip("Arms four pixels wide.");
        if (button(ui, slim, "Slim", 1, enabled) && !view.pageSlim) requests.skinSlim = true;
        if (ui.isHovered(slim)) ui.setTooltip("Arms three pixels wide.");
        // Comes after both buttons, so that the mark lies on top of them.
        pixelOutline(ui, view.pageSlim ? slim : classic, colourHighlight);

        const Rect choose{cx, box.y + 28, cw, 18};
        if (button(ui, choose, "Choose a Skin File...", 1, enabled)) requests.chooseSkinFile = true;
        if (ui.isHovered(choose)) {
            ui.setTooltip("A 64x64 PNG in the usual skin layout (old 64x32 ones work too).");
        }
        if (button(ui, {cx, box.y + 50, cw, 18}, "Reset to Default", 1, enabled && view.ownSkin)) {
            requests.resetSkin = true;
        }
        float statusY = box.y + 78;
        if (hasCapes) {
            const std::vector<CapeInfo>& capes = *view.capes;
            // The list's size serves as the index for no cape, so a worn id that isn't in the list
            // also shows as "None".
            std::size_t worn = capes.size();  // none
            for (std::size_t i = 0; i < capes.size(); ++i) {
                if (capes[i].id == view.wornCapeId) worn = i;
            }
            const Rect row{cx, box.y + 78, cw, 18};
            const std::string shown = worn < capes.size() ? capes[worn].name : "None";
            if (choice(ui, row, "Cape", shown, 1, enabled)) {
                // The cycle: none, first, ..., last, none.
                const std::size_t next = worn == capes.size() ? 0 : worn + 1;
                // An empty id stands for wearing no cape. With two capes, going on from index 1
                // gives 2, the list's size, and so the empty id.
                requests.wearCape = next < capes.size() ? capes[next].id : std::string();
            }
            if (ui.isHovered(row)) {
                ui.setTooltip(capes.size() == 1 ? "Your cape, or none."
                                                : "Which of your capes you wear, or none.");
            }
            statusY = box.y + 102;
        }
        std::string status = view.status.text;
        std::uint32_t colour = toneColour(view.status.tone);
        // A message from the view comes first; these texts only fill its absence. Being offline is
        // tested before skinKnown, so an offline player isn't told that the skin is still being
        // read.
        if (status.empty()) {
            colour = colourMuted;
            if (!view.online) {
                status = "Offline: the skin can't be changed now.";
            } else if (view.skinKnown) {
                status = view.ownSkin ? "You wear your own skin. Choose a file, or drop one on "
                                        "this window, to change it."
                                      : "You wear the default skin. Choose a file, or drop one "
                                        "on this window.";
            } else {
                status = "Reading your skin...";
            }
        }
        // The text is wrapped to the column, but the card's height doesn't grow with it, so longer
        // messages must still fit below statusY.
        ui.drawText(cx, statusY, ui.wrapText(status, cw), colour);
    } else {
        ui.drawText(cx, box.y + 2, ui.wrapText("Log in to choose the skin your account wears.", cw),
                    colourBody);
        if (button(ui, {cx, box.y + 32, 90, 18}, "Log in", 1, !view.refreshing)) {
            requests.openSignIn = true;
        }
    }
}

}  // namespace launcher
