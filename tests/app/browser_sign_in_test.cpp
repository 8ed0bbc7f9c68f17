// The browser sign-in with a real browser: Debian's headless Chromium stands in for the system
// browser (the launcher's opener finds a stand-in xdg-open first on PATH that starts it with a
// throw-away profile, kept off every network but this machine). It loads the stand-in service's
// authorization page, which approves or denies at once and sends it to the launcher's loopback
// listener; the launcher sends it on to the done page, whose text Chromium prints.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "app/account_support.h"
#include "support/scoped_env.h"
#include "support/scoped_path.h"
#include "support/wait_for.h"
#include "ui/palette.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using testing::logHas;
using testing::readFile;
using testing::runFramesUntil;
using testing::ScopedPath;

// The Chromium program on PATH, or empty.
std::string findChromium() {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const fs::path candidate = fs::path(folders.substr(start, end - start)) / "chromium";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return {};
}

class RealBrowserSignIn : public testing::AccountAppTest {
protected:
    void SetUp() override {
        chromium = findChromium();
        if (chromium.empty()) {
            GTEST_SKIP() << "Chromium is not installed (Debian package chromium, installed by "
                            "scripts/setup.sh test): the sign-in with a real browser was not tried";
        }
        // The stand-in opener: Chromium prints the page it ends on once it has loaded, then
        // exits. Its process id is kept so that the test can make sure it is gone.
        fs::create_directories(dir / "bin");
        std::ofstream script(dir / "bin" / "xdg-open");
        script << "#!/bin/sh\n"
                  "out='"
               << dir.path().string()
               << "'\n"
                  "echo $$ > \"$out/browser.pid\"\n"
                  "exec '"
               << chromium
               << "' --headless --no-sandbox --disable-gpu --disable-quic "
                  "--no-first-run --disable-background-networking --disable-component-update "
                  "--disable-sync --disable-extensions --no-default-browser-check "
                  "--host-resolver-rules='MAP * ~NOTFOUND, EXCLUDE 127.0.0.1' "
                  "--user-data-dir=\"$out/profile\" --dump-dom \"$1\" "
                  ">\"$out/page.html\" 2>\"$out/browser.log\"\n";
        script.close();
        ::chmod((dir / "bin" / "xdg-open").c_str(), 0755);
        path = std::make_unique<ScopedPath>((dir / "bin").string() + ":/usr/bin:/bin");
    }

    void TearDown() override {
        // Chromium ends by itself after printing; one that hangs is stopped here.
        const std::string pid = readFile(dir / "browser.pid");
        if (!pid.empty()) {
            const pid_t browser = std::atoi(pid.c_str());
            for (int i = 0; i < 300 && browser > 0 && ::kill(browser, 0) == 0; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            if (browser > 0 && ::kill(browser, 0) == 0) ::kill(browser, SIGKILL);
        }
        path.reset();
    }

    // Signs in through the browser; true when the sign-in ended one way or another.
    bool signInWithBrowser(LauncherApp& app) {
        app.signIn.open(false);
        app.startBrowserLogin();
        EXPECT_TRUE(app.signIn.view().waiting);
        EXPECT_TRUE(logHas(app, "Opened the login page in your browser"));
        return runFramesUntil(
            app, [&] { return !app.signIn.view().waiting; }, 90);
    }

    // The page Chromium ended on, once it has printed it.
    std::string finalPage() {
        for (int i = 0; i < 300; ++i) {
            const std::string page = readFile(dir / "page.html");
            if (page.find("</html>") != std::string::npos) return page;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return readFile(dir / "page.html") + readFile(dir / "browser.log");
    }

    // Whether the service saw the browser itself (not the launcher) ask for `path`.
    bool browserRequested(const std::string& path) const {
        const nlohmann::json log = service.admin("GET", "/admin/requests");
        for (const auto& item : log["requests"]) {
            if (item["path"] != path) continue;
            const std::string agent = item["headers"].value("User-Agent", "");
            if (agent.find("Chrome") != std::string::npos) return true;
        }
        return false;
    }

    std::string chromium;
    std::unique_ptr<ScopedPath> path;
};

TEST_F(RealBrowserSignIn, ApprovedInTheBrowserSignsInAndSavesTheLogin) {
    serve({"--auto-approve", "Ada_Brick"});
    auto app = startApp();
    ASSERT_TRUE(signInWithBrowser(*app)) << readFile(dir / "browser.log");
    EXPECT_EQ(app->signIn.view().phase, SignInPhase::signedIn) << app->signIn.view().message.text;
    EXPECT_EQ(app->signIn.view().accountName, "Ada_Brick");
    EXPECT_FALSE(app->signIn.view().overlay);
    EXPECT_TRUE(logHas(*app, "Logged in as Ada_Brick"));
    EXPECT_FALSE(app->accountBox->read().accessToken.empty());
    EXPECT_EQ(loadAccount(accountFile()).tokens.refreshToken, app->accountBox->read().refreshToken);
    EXPECT_EQ(testing::fileMode(accountFile()), 0600u);

    // The listener sent the browser on to the done page, which the browser loaded.
    const std::string page = finalPage();
    EXPECT_NE(page.find("The launcher has your login"), std::string::npos) << page;
    EXPECT_TRUE(browserRequested("/oauth/authorize"));
    EXPECT_TRUE(browserRequested("/oauth/done"));
    EXPECT_NE(testing::findText(testing::drawnAccountTexts(*app), "Welcome, Ada_Brick"), nullptr);
}

TEST_F(RealBrowserSignIn, DeniedInTheBrowserSaysSoAndSavesNothing) {
    serve({"--auto-deny"});
    auto app = startApp();
    ASSERT_TRUE(signInWithBrowser(*app)) << readFile(dir / "browser.log");
    EXPECT_EQ(app->signIn.view().phase, SignInPhase::signedOut);
    EXPECT_EQ(app->signIn.view().message.text, "The login was cancelled in the browser.");
    EXPECT_EQ(toneColour(app->signIn.view().message.tone), colourHighlight);
    EXPECT_TRUE(app->signIn.view().overlay);
    EXPECT_TRUE(logHas(*app, "Login failed in the browser: access_denied"));
    EXPECT_FALSE(fs::exists(accountFile()));

    const std::string page = finalPage();
    EXPECT_NE(page.find("Sign-in not finished"), std::string::npos) << page;
    EXPECT_TRUE(browserRequested("/oauth/done"));
    // The screen shows the message, and the player can try again.
    const auto screen = testing::drawnAccountTexts(*app);
    EXPECT_NE(testing::findText(screen, "The login was cancelled in the browser."), nullptr);
    EXPECT_NE(testing::findText(screen, "Log in with your browser"), nullptr);
}

// The sign-in's address never reaches a command line, where every user of this computer could
// read it in /proc and sign the player in to an account of their own: the opener is given an
// owner-only page in the private runtime folder, which sends the browser on to the address.
class RecordedOpener : public testing::AccountAppTest {};

TEST_F(RecordedOpener, TheSignInAddressIsOnNoCommandLine) {
    serve();
    const fs::path runtime = dir / "run";
    fs::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    testing::ScopedEnv runtimeVariable("XDG_RUNTIME_DIR", runtime.c_str());
    // A recording opener: each argument on a line of its own.
    fs::create_directories(dir / "bin");
    std::ofstream(dir / "bin" / "xdg-open")
        << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; "
           "done > '"
        << (dir / "args.tmp").string() << "'\nmv '" << (dir / "args.tmp").string() << "' '"
        << (dir / "args").string() << "'\n";
    ::chmod((dir / "bin" / "xdg-open").c_str(), 0755);
    ScopedPath path((dir / "bin").string() + ":/usr/bin:/bin");

    auto app = startApp();
    app->signIn.open(false);
    app->startBrowserLogin();
    ASSERT_TRUE(app->signIn.view().waiting);
    ASSERT_TRUE(testing::waitFor(dir / "args"));
    const std::string args = readFile(dir / "args");
    const std::string& address = app->signIn.view().url;
    ASSERT_NE(address.find("state="), std::string::npos);
    EXPECT_EQ(args.find("state="), std::string::npos) << args;
    EXPECT_EQ(args.find("code_challenge="), std::string::npos) << args;

    // One argument: the page, readable by the player only, that leads to the address.
    const std::string prefix = "file://" + runtime.string() + "/";
    ASSERT_TRUE(args.starts_with(prefix) && args.ends_with(".html\n")) << args;
    const fs::path page = args.substr(7, args.size() - 8);
    EXPECT_EQ(page, app->signIn.view().page);
    EXPECT_EQ(testing::fileMode(page), 0600u);
    std::string escaped;
    for (char c : address)
        escaped += c == '&' ? std::string("&amp;") : std::string(1, c);
    const std::string html = readFile(page);
    EXPECT_NE(html.find("<meta http-equiv=\"refresh\" content=\"0;url=" + escaped + "\">"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("href=\"" + escaped + "\""), std::string::npos) << html;

    // The page goes with the sign-in.
    app->signIn.cancel();
    EXPECT_FALSE(fs::exists(page));
}

}  // namespace
}  // namespace launcher
