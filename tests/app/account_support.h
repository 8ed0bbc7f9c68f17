// A headless launcher with a saved login, against the stand-in account service: the saved file
// made from a real sign-in, and what the play bar's account box and the sign-in screen would
// draw in this frame (drawn into a batch, no window).
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "account-service/service_process.h"
#include "account/account_store.h"
#include "app/launcher_app.h"
#include "app/launcher_support.h"
#include "base/files.h"
#include "gfx/ui_renderer.h"
#include "support/temp_dir.h"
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

inline unsigned fileMode(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

class AccountAppTest : public ::testing::Test {
protected:
    void serve(const std::vector<std::string>& extra = {}) {
        ASSERT_FALSE(dir.path().empty());
        ASSERT_TRUE(service.start(extra));
    }

    // Saves a login the service issued to `name`, as an earlier run of the launcher would have.
    AccountTokens saveServiceLogin(const std::string& name = "Ada_Brick") {
        const nlohmann::json reply = signIn(service, name);
        EXPECT_TRUE(reply.is_object());
        if (!reply.is_object()) return {};
        AccountTokens tokens{"", reply.value("refresh_token", ""), reply["account"].value("id", ""),
                             name, 0};
        EXPECT_TRUE(saveAccount(accountFile(), tokens));
        return tokens;
    }

    std::unique_ptr<LauncherApp> startApp(bool offline = false) {
        return testing::startHeadlessApp(dir / "data", service.baseUrl(), offline);
    }

    // A misbehaviour rule for the running service.
    void misbehave(const nlohmann::json& rule) {
        ASSERT_FALSE(service.admin("POST", "/admin/misbehaviour", rule).is_null());
    }

    int requestsTo(const std::string& path) const {
        // Kept in a variable: a range-for over a member of the temporary reply would read it
        // after it is gone.
        const nlohmann::json log = service.admin("GET", "/admin/requests");
        int count = 0;
        for (const auto& item : log["requests"]) {
            if (item["path"] == path) ++count;
        }
        return count;
    }

    std::filesystem::path accountFile() const { return dir / "data" / kAccountFileName; }

    TempDir dir;
    ServiceProcess service;
};

}  // namespace launcher::testing
