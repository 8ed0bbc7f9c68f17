// A headless launcher with a saved login, against the stand-in account service
// (support/service_login.h), and what the play bar's account box and the sign-in screen would
// draw in this frame (drawn into a batch, no window).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/launcher_app.h"
#include "app/launcher_support.h"
#include "gfx/ui_renderer.h"
#include "support/service_login.h"
#include "ui/ui_art.h"

namespace launcher::testing {

// The texts the play bar and (when `withSignIn`, or when it is shown) the sign-in screen draw
// for the application's state, in a 1100 x 680 window at scale 2.
inline std::vector<DrawnText> drawnAccountTexts(LauncherApp& app, bool withSignIn = false) {
    static const Ui art = [] {
        Ui ui;
        buildUiImages(ui);
        return ui;
    }();
    Ui ui;
    ui.font = art.font;
    ui.atlas = art.atlas;
    ui.sprites = art.sprites;
    std::vector<DrawnText> texts;
    ui.textRecord = &texts;
    UiRenderer batch;
    ui.beginFrame(batch, 1100, 680, 0, InputState{});
    ScreenRequests requests;
    drawPlayBar(ui, app.playBarView(), requests);
    if (withSignIn || app.signIn.view().overlay) drawSignInScreen(ui, app.signInView(), requests);
    ui.endFrame();
    return texts;
}

inline const DrawnText* findText(const std::vector<DrawnText>& texts, const std::string& text) {
    for (const DrawnText& t : texts) {
        if (t.text == text) return &t;
    }
    return nullptr;
}

// Whether any drawn text starts with `prefix` (wrapped texts are drawn as one text with "\n").
inline bool drawsStartOf(const std::vector<DrawnText>& texts, const std::string& prefix) {
    for (const DrawnText& t : texts) {
        if (t.text.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

class AccountAppTest : public ServiceLoginTest {
protected:
    std::unique_ptr<LauncherApp> startApp(bool offline = false) {
        return testing::startHeadlessApp(dir / "data", service.baseUrl(), offline);
    }
};

}  // namespace launcher::testing
