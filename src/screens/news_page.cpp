// The news page, the launcher's start page: the logo, then in one centred column the launcher's
// update card, the friends notice, the offline line and one card per news item (a picture strip
// with the version badge, the title and the date, then the release notes). Scrolls with the wheel.
#include <algorithm>
#include <cmath>
#include <string>

#include "screens/screens.h"
#include "ui/palette.h"
#include "ui/widgets.h"

namespace launcher {

namespace {

// Several offsets in drawItem rest on this height: the gradient starts at 18 and is 46 high, so it
// ends at 64, and the notes' text starts at 72, 8 below the strip. Change them together.
constexpr float kItemHeight = 64;  // the picture strip of a news card
constexpr float kGap = 12;         // between news cards

// The height of an item's notes at this column width, 0 when it has none to show.
float notesHeight(Ui& ui, const NewsItem& item, float columnWidth) {
    // Runs drawNotes with drawing off, for the height alone. The width must stay the one drawItem
    // draws with, or the text would wrap differently from what was measured.
    return drawNotes(ui, 0, 0, columnWidth - 20, item.notes, false);
}

float itemHeight(float notes) {
    // The 16 is 8 units of padding above and below the text. Notes 50 high give 64 + 66 + 12 =
    // 142; an item without notes takes 76.
    return kItemHeight + (notes > 0 ? notes + 16 : 0) + kGap;
}

// The picture of card i, cropped to cover the strip.
void drawPicture(Ui& ui, Backgrounds& backgrounds, std::size_t index, const Rect& strip) {
    // Also keeps the remainder below from dividing by zero. With three pictures, cards 0, 1 and 2
    // take pictures 1, 2 and 0.
    if (backgrounds.pictures.empty()) return;
    const Texture& picture =
        backgroundPicture(backgrounds, static_cast<int>((index + 1) % backgrounds.pictures.size()));
    if (picture.width <= 0 || picture.height <= 0) return;
    const float a = static_cast<float>(picture.width) / static_cast<float>(picture.height);
    const float k = strip.w / strip.h;
    float uw = 1;
    float vh = 1;
    if (a > k) {
        // A picture wider in shape than the strip keeps its full height and loses equal parts left
        // and right; otherwise it keeps its full width and loses height.
        uw = k / a;
    } else {
        vh = a / k;
    }
    // Puts 45% of the cut above the visible part and 55% below. A 1920x1080 picture on a 420x64
    // strip has vh of about 0.27, so v runs from about 0.33 to 0.60.
    const float v0 = (1 - vh) * 0.45f;
    ui.drawImageRegion(picture, strip, colourWhite, (1 - uw) / 2, v0, (1 + uw) / 2, v0 + vh);
}

void drawItem(Ui& ui, const NewsPageView& view, std::size_t index, float cx, float c, float cw,
              float notes) {
    // Needs a non-null list: drawNewsPage gets here only for an index inside it.
    const NewsItem& item = (*view.items)[index];
    const Rect strip{cx, c, cw, kItemHeight};
    if (view.backgrounds != nullptr) {
        drawPicture(ui, *view.backgrounds, index, strip);
        if (view.backgrounds->gradient.valid()) {
            ui.drawImage(view.backgrounds->gradient, {cx, c + 18, cw, 46}, 0x000000E0);
        }
    }
    pixelOutline(ui, strip, 0x00000080);

    const TextStyle title{1, true, true, TextAlign::left};
    ui.drawText(cx + 10, c + 44, item.title.empty() ? "Brickwald " + item.version : item.title,
                colourWhite, title);
    if (item.snapshot) {
        badge(ui, cx + 8, c + 8, "Snapshot " + item.version, 1, 0x8A5A12FF, 0xFFE3A3FF);
    } else {
        badge(ui, cx + 8, c + 8, "Version " + item.version, 1, 0x2E6E36FF, 0xC8F5CFFF);
    }
    if (!item.date.empty()) {
        ui.drawText(cx + cw - 10, c + 44, item.date, colourBody,
                    TextStyle{1, true, false, TextAlign::right});
    }
    if (notes > 0) {
        card(ui, {cx, c + kItemHeight, cw, notes + 16}, colourCard);
        drawNotes(ui, cx + 10, c + 72, cw - 20, item.notes, true);
    }
}

}  // namespace

// Called twice per frame with the same width: first with `draw` false for the height, then to
// draw. A result of 0 means no notice, and the caller then adds no spacing either.
float friendsNotice(Ui& ui, float x, float y, float w, bool draw, const NewsPageView& view,
                    ScreenRequests& requests) {
    if (!view.friendsNotice) return 0;
    const TextStyle text{1, true, false, TextAlign::left};
    const float bw = ui.measureText("Add it", text) + 20;
    // The text starts 10 in and the button begins at w - 8 - bw, so this width leaves 2 units
    // between them.
    const std::string body =
        ui.wrapText("Add your date of birth on " + view.update.webSiteName +
                        " to use friends. They come on the next time you press Play.",
                    w - 20 - bw, text);
    const auto lines = static_cast<float>(std::count(body.begin(), body.end(), '\n') + 1);
    // The body starts 20 down and 6 units stay free below it: two lines make 46.
    const float height = 10 * lines + 26;
    if (!draw) return height;

    card(ui, {x, y, w, height}, 0x2A2410E8);
    pixelOutline(ui, {x, y, w, height}, 0xFFD66BA0);
    // Ends 3 units before the button, so a long heading is cut off there; the lower bound keeps
    // the clip's width positive on a narrow page.
    ui.pushClip({x + 1, y, std::max(w - 12 - bw, 1.0f), height});
    ui.drawText(x + 10, y + 8, "Friends and chat are off", 0xFFD66BFF,
                TextStyle{1, true, true, TextAlign::left});
    ui.popClip();
    ui.drawText(x + 10, y + 20, body, colourBody, text);

    const std::string address = view.update.webSiteAddress + "/account";
    const Rect b{x + w - 8 - bw, std::round(y + height / 2 - 9), bw, 18};
    if (button(ui, b, "Add it")) requests.openAddress = address;
    if (ui.isHovered(b)) ui.setTooltip(address);
    return height;
}

void drawNewsPage(Ui& ui, const Rect& r, const NewsPageView& view, ScreenRequests& requests) {
    // Static, so that the reference below has a lasting empty list to bind to when the view has
    // none.
    static const std::vector<NewsItem> kNoItems;
    const std::vector<NewsItem>& items = view.items != nullptr ? *view.items : kNoItems;
    const float cw = std::min(420.0f, r.w - 40);
    const float cx = std::round((r.w - cw) / 2 + r.x);
    float logoW = 0;
    float logoH = 0;
    logoSize(ui, logoW, logoH);

    // Measure first: the scroll view needs the whole height before anything is drawn.
    const float cardH = drawUpdateCard(ui, cx, 0, cw, false, view.update, requests);
    const float noticeH = friendsNotice(ui, cx, 0, cw, false, view, requests);
    std::vector<float> notes(items.size());
    // The part above the cards, which the drawing pass lays out as 12 + logoH + 16. Each height
    // added from here on has its counterpart there, and both must agree for the scroll range to
    // fit.
    float content = 68;
    if (cardH > 0) content += cardH + 6;
    if (noticeH > 0) content += noticeH + 6;
    if (!view.online) content += 20;
    for (std::size_t i = 0; i < items.size(); ++i) {
        notes[i] = notesHeight(ui, items[i], cw);
        content += itemHeight(notes[i]);
    }

    ui.pushClip(r);
    // The view is read-only: scrolling works on a copy, and a changed state goes back as a
    // request.
    ScrollState scroll = view.scroll;
    const auto o = static_cast<float>(scrollView(ui, scroll, r, content));
    if (scroll != view.scroll) requests.newsScroll = scroll;
    // The logo's space is kept even when it is not drawn, so the cards stay in place.
    if (view.showLogo) logo(ui, std::round((r.w - logoW) / 2 + r.x), r.y + 12 - o, 1);
    float c = r.y + 12 - o + logoH + 16;

    if (cardH > 0) c += drawUpdateCard(ui, cx, c, cw, true, view.update, requests) + 6;
    if (noticeH > 0) c += friendsNotice(ui, cx, c, cw, true, view, requests) + 6;

    if (!view.online) {
        const char* text = items.empty() ? "Offline: the update notes can't be fetched"
                                         : "Offline: these are the notes the launcher knows";
        const TextStyle style{1, true, false, TextAlign::left};
        const float tw = ui.measureText(text, style) + 12;
        ui.fillRect({std::round((r.w - tw) / 2 + r.x), c - 3, tw, 14}, 0x000000A0);
        ui.drawText(r.x + r.w / 2, c, text, colourBody,
                    TextStyle{1, true, false, TextAlign::centre});
        c += 20;
    }

    for (std::size_t i = 0; i < items.size(); ++i) {
        const float h = itemHeight(notes[i]);
        // Cards wholly outside the page are laid out but not drawn.
        if (c + h > r.y && c < r.y + r.h) drawItem(ui, view, i, cx, c, cw, notes[i]);
        c += h;
    }
    ui.popClip();
}

}  // namespace launcher
