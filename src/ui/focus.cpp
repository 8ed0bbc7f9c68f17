// Keyboard and pad focus: the frame's focus order, what Enter, Space and the arrows mean while a
// widget has the focus, Tab, the arrows' and a pad's moves, dialogs and lists that take the focus
// while they are open and give it back when they close, and the focus ring.
//
// The order is rebuilt every frame as widgets are drawn (focusable), so it always matches what is
// on screen; the moves asked for in a frame are applied at its end (cycleFocus, endFrame) and
// show from the next frame on. The ring is drawn only once the keyboard or a pad moved the focus:
// a mouse player's frames stay exactly as they were.
#include <algorithm>
#include <limits>

#include "ui/palette.h"
#include "ui/widgets.h"

namespace launcher {

namespace {

int indexOf(const std::vector<FocusEntry>& order, std::uint32_t id) {
    if (id == 0) return -1;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i].id == id) return static_cast<int>(i);
    }
    return -1;
}

// What a dialog or list focuses first: its preferred widget, else its first.
int preferredIndex(const std::vector<FocusEntry>& order) {
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i].traits.preferred) return static_cast<int>(i);
    }
    return order.empty() ? -1 : 0;
}

// A rectangle's extent on one axis.
struct Span {
    float start = 0;
    float end = 0;
};
Span span(const Rect& r, bool vertical) {
    return vertical ? Span{r.y, r.y + r.h} : Span{r.x, r.x + r.w};
}

// The gap between two spans, 0 when they overlap.
float gap(const Span& a, const Span& b) {
    return std::max({b.start - a.end, a.start - b.end, 0.0f});
}

// The widget a move from `from` reaches: its centre and its far edge lie beyond from's in the
// move's direction; of those, the nearest, counting the gap along the move once and the gap
// across it twice, so that a move keeps to its row or column. Ties go to the earlier in reading
// order. -1: none.
int nearestEntry(const std::vector<FocusEntry>& order, const FocusEntry& from, FocusMove move,
                 bool sameSection) {
    if (move == FocusMove::none) return -1;
    const bool vertical = move == FocusMove::up || move == FocusMove::down;
    const bool forward = move == FocusMove::down || move == FocusMove::right;
    const Span fromAlong = span(from.rect, vertical);
    const Span fromAcross = span(from.rect, !vertical);
    int best = -1;
    float bestScore = std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < order.size(); ++i) {
        const FocusEntry& e = order[i];
        if (e.id == from.id || (sameSection && e.section != from.section)) continue;
        const Span along = span(e.rect, vertical);
        // Twice the distance of the centres, positive in the move's direction.
        const float centres = (along.start + along.end) - (fromAlong.start + fromAlong.end);
        const bool beyond = forward ? centres > 0 && along.end > fromAlong.end
                                    : centres < 0 && along.start < fromAlong.start;
        if (!beyond) continue;
        const float score = gap(fromAlong, along) + 2 * gap(fromAcross, span(e.rect, !vertical));
        if (score < bestScore) {
            bestScore = score;
            best = static_cast<int>(i);
        }
    }
    return best;
}

}  // namespace

bool Ui::focusable(std::uint32_t id, const Rect& rect, FocusTraits traits) {
    focusRing.push_back({id, rect, focusSection, traits});
    return focusId == id && (input.keys & keyActivate) != 0;
}

void Ui::beginModalFocus() {
    focusRing.clear();
    modalFocus = true;
    focusSection = FocusSection::page;
}

std::vector<FocusEntry> Ui::focusOrder() const {
    std::vector<FocusEntry> order = focusRing;
    std::stable_sort(order.begin(), order.end(), [](const FocusEntry& a, const FocusEntry& b) {
        return a.section < b.section;
    });
    return order;
}

void Ui::takeFocusKeys() {
    focusMove = FocusMove::none;
    focusMoveInSection = false;
    modalFocus = false;
    focusSection = FocusSection::page;
    if (input.padUsed) focusVisible = true;
    // A focused button, list row or check box takes Enter and Space for itself, so that the
    // keys' page-wide meanings (Enter plays, or saves the profile) do not act as well. A text
    // field leaves them: Space is typed, Enter still saves its form.
    const bool onWidget = focusId != 0 && focusShown && !focusedTraits.takesText;
    constexpr std::uint16_t kActivating = keyEnter | keySpace;
    if (onWidget && (input.keys & kActivating) != 0) {
        input.keys = static_cast<std::uint16_t>((input.keys & ~kActivating) | keyActivate);
    }
    const std::uint8_t pad = input.pad;
    if ((pad & padUp) != 0) {
        focusMove = FocusMove::up;
    } else if ((pad & padDown) != 0) {
        focusMove = FocusMove::down;
    } else if ((pad & padLeft) != 0) {
        focusMove = FocusMove::left;
    } else if ((pad & padRight) != 0) {
        focusMove = FocusMove::right;
    }
    if (focusMove != FocusMove::none) return;
    // The arrow keys move within the navigation and lists (and into a list opened by the mouse);
    // elsewhere they stay keys (a page scrolls with them, a text field moves its caret).
    const bool inList = onWidget && focusedTraits.inList;
    const bool intoDialog = modalLastFrame && !(focusId != 0 && focusShown);
    if ((inList || intoDialog) && (input.keys & (keyUp | keyDown)) != 0) {
        focusMove = (input.keys & keyUp) != 0 ? FocusMove::up : FocusMove::down;
        focusMoveInSection = inList;
        input.keys = static_cast<std::uint16_t>(input.keys & ~(keyUp | keyDown));
    }
}

void Ui::setFocus(const FocusEntry& entry) {
    focusId = entry.id;
    focusAnchor = entry.id;
    focusedTraits = entry.traits;
    focusVisible = true;
    focusTakenThisFrame = true;
}

void Ui::cycleFocus(bool& tabPressed) {
    if (!tabPressed || focusRing.empty()) return;
    const std::vector<FocusEntry> order = focusOrder();
    const int n = static_cast<int>(order.size());
    int k = indexOf(order, focusId);
    if (k < 0) k = indexOf(order, focusAnchor);
    int to = 0;
    if (k < 0) {
        to = input.shift ? n - 1 : 0;
    } else {
        to = input.shift ? (k + n - 1) % n : (k + 1) % n;
    }
    setFocus(order[static_cast<std::size_t>(to)]);
    tabPressed = false;
}

void Ui::settleFocus() {
    if (input.mousePressed) {
        // The mouse is in use: the ring hides, and a click that no text field took drops the
        // focus (Tab goes on from where it was).
        focusVisible = false;
        if (!focusTakenThisFrame) {
            if (focusId != 0) focusAnchor = focusId;
            focusId = 0;
        }
    }
    const std::vector<FocusEntry> order = focusOrder();
    if (modalFocus && !modalLastFrame) {
        focusBeforeModal = focusId;
        if (focusVisible) {
            if (const int i = preferredIndex(order); i >= 0) setFocus(order[i]);
        }
    } else if (!modalFocus && modalLastFrame) {
        if (focusBeforeModal != 0 && !input.mousePressed) focusId = focusBeforeModal;
        focusBeforeModal = 0;
    }
    if (focusMove != FocusMove::none && !order.empty()) {
        int from = indexOf(order, focusId);
        if (from < 0) from = indexOf(order, focusAnchor);
        const int to = from < 0 ? preferredIndex(order)
                                : nearestEntry(order, order[static_cast<std::size_t>(from)],
                                               focusMove, focusMoveInSection);
        if (to >= 0) setFocus(order[static_cast<std::size_t>(to)]);
    }
    const int shown = indexOf(order, focusId);
    focusShown = shown >= 0;
    if (focusShown) focusedTraits = order[static_cast<std::size_t>(shown)].traits;
    modalLastFrame = modalFocus;

    // One unit outside the widget, so that it never covers the widget's own text; a text field
    // shows its focus with its own outline and caret.
    if (!focusVisible || !focusShown || focusedTraits.takesText) return;
    const Rect& r = order[static_cast<std::size_t>(shown)].rect;
    pixelOutline(*this, {r.x - 1, r.y - 1, r.w + 2, r.h + 2}, colourAccent);
}

}  // namespace launcher
