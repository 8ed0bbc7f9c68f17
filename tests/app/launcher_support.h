// Helpers for driving a headless LauncherApp in tests: frames until a condition holds, and
// searches of its log.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/launcher_app.h"

namespace launcher::testing {

// Runs frames of 50 ms until `done` holds or `seconds` of wall time pass. True when it held.
inline bool runFramesUntil(LauncherApp& app, const std::function<bool()>& done,
                           double seconds = 90) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    while (std::chrono::steady_clock::now() < deadline) {
        app.frame(0.05f);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// A headless launcher on `dataDir` talking to the account service at `apiBase`, started.
inline std::unique_ptr<LauncherApp> startHeadlessApp(const std::filesystem::path& dataDir,
                                                     const std::string& apiBase,
                                                     bool offline = false) {
    LauncherOptions options;
    options.dataDir = dataDir;
    options.apiBase = apiBase;
    options.offline = offline;
    auto app = std::make_unique<LauncherApp>(std::move(options), true);
    EXPECT_TRUE(app->start().ok);
    return app;
}

// Puts a real login (a token reply of the stand-in service) into the launcher as a finished
// browser sign-in leaves it. False when the reply holds no login.
inline bool putLogin(LauncherApp& app, const nlohmann::json& reply) {
    if (!reply.is_object()) return false;
    app.accountBox->write({reply["access_token"], reply["refresh_token"], reply["account"]["id"],
                           reply["account"]["name"], 4102444800});
    app.signIn.signedIn(reply["account"]["name"].get<std::string>());
    return true;
}

inline bool logHas(const LauncherApp& app, const std::string& text) {
    return app.log.allText().find(text) != std::string::npos;
}

inline int countOf(const LauncherApp& app, const std::string& text) {
    const std::string all = app.log.allText();
    int count = 0;
    for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) {
        ++count;
    }
    return count;
}

inline bool gameEnded(const LauncherApp& app) {
    return app.play.view().game.phase == LaunchPhase::idle && !app.play.view().game.process.child;
}

}  // namespace launcher::testing
