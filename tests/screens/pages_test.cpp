// The pages a player reads, in a real window on a virtual display: the news page (release notes,
// an item without a title, offline lines, the service's feed cut to 30), the log page (the crash
// panel after the sample game exits with 3, the clipboard, the data folder, scrolling while the
// game prints), the launcher's update card in every state with the sidebar's Restart button, and
// GUI scales 1 to 3. Screenshots are saved for a person to look at.
#include <SDL.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/names.h"
#include "screens/window_driver.h"
#include "settings/build_settings.h"
#include "support/scoped_path.h"
#include "support/service_child.h"
#include "ui/palette.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using testing::ScopedPath;

class PagesTest : public testing::LauncherWindowTest {
protected:
    // A stand-in opener in front of PATH that writes its argument to `opened`.
    std::unique_ptr<ScopedPath> recordOpens() {
        const fs::path script = dir / "bin" / "xdg-open";
        fs::create_directories(script.parent_path());
        std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > \"" << toUtf8(dir / "opened.tmp")
                              << "\"\nmv \"" << toUtf8(dir / "opened.tmp") << "\" \""
                              << toUtf8(dir / "opened") << "\"\n";
        ::chmod(script.c_str(), 0755);
        return std::make_unique<ScopedPath>(toUtf8(dir / "bin") + ":/usr/bin:/bin");
    }
    // What the stand-in opener was last given (waits up to 10 s for it).
    std::string opened() {
        const fs::path path = dir / "opened";
        for (int i = 0; i < 500 && !fs::exists(path); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::ifstream in(path);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        fs::remove(path);
        return text;
    }
    static std::string clipboard() {
        char* text = SDL_GetClipboardText();
        std::string copy = text != nullptr ? text : "";
        SDL_free(text);
        return copy;
    }
    // The log lines drawn in the last frame (game lines start with two spaces), top to bottom.
    std::vector<const DrawnText*> gameLinesDrawn() const {
        std::vector<const DrawnText*> lines;
        for (const DrawnText& t : texts)
            if (t.text.starts_with("  line ") && t.colour == 0xC9CDD8FFu) lines.push_back(&t);
        return lines;
    }
    // Runs frames until the scroll view has glided to its target.
    bool settled(const ScrollState& scroll) {
        return framesUntil([&] { return scroll.offset == scroll.target; }, 30);
    }
    // Brings the launcher's own update to `state` through its operations, launcher 2.0.0 being
    // the new one; returns the install's progress while Installing. A ready update counts its
    // restart delay from a far frame time, so it does not restart on its own in these tests.
    std::shared_ptr<InstallProgress> driveSelfUpdate(SelfUpdatePhase state,
                                                     const std::string& reason = {}) {
        SelfUpdate& self = app->selfUpdate;
        switch (state) {
            case SelfUpdatePhase::Disabled:  // as an offline development build starts
            case SelfUpdatePhase::Checking:
                break;
            case SelfUpdatePhase::Idle:
                self.checkAnswered(ApiError{}, Manifest{});
                break;
            case SelfUpdatePhase::Installing:
                return self.installPosted("2.0.0");
            case SelfUpdatePhase::Ready:
                self.installPosted("2.0.0");
                self.installFinished({true, "", "2.0.0"}, 1e9);
                break;
            case SelfUpdatePhase::Failed:
                self.installPosted("2.0.0");
                self.installFinished({false, reason, "2.0.0"}, 0);
                break;
            case SelfUpdatePhase::CannotUpdate:
                self.cannotUpdate("2.0.0", reason);
                break;
        }
        return nullptr;
    }
    // The text whose words contain `part`.
    const DrawnText* findPart(const std::string& part) const {
        for (const DrawnText& t : texts)
            if (t.text.find(part) != std::string::npos) return &t;
        return nullptr;
    }
};

NewsItem item(const std::string& version, const std::string& title, const std::string& date,
              const std::string& notes, bool snapshot = false) {
    return {version, title, date, notes, snapshot};
}

TEST_F(PagesTest, ReleaseNotesWithHeadingsBulletsAndLinksAndAnItemWithoutATitle) {
    openOffline();
    app->newsFetched({
        item("1.2.0", "Deeper caves", "2025-03-14",
             "## What's new\n- Faster *loading*\n- See [the wiki](https://wiki.example/caves)"),
        item("1.3-rc.1", "", "2025-02-01", "", true),
    });
    frame();
    frame();
    screenshot("notes");

    const DrawnText* heading = find("What's new");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->colour, colourHighlight);
    const DrawnText* faster = find("Faster loading");
    ASSERT_NE(faster, nullptr);
    EXPECT_EQ(faster->colour, 0xDADDE6FFu);
    const DrawnText* wiki = find("See the wiki");
    ASSERT_NE(wiki, nullptr);
    EXPECT_GT(wiki->y, faster->y);
    EXPECT_GT(faster->y, heading->y);
    EXPECT_GT(faster->x, heading->x);  // bullets are indented behind their square

    EXPECT_TRUE(shows("Deeper caves"));
    EXPECT_TRUE(shows("Version 1.2.0"));
    EXPECT_TRUE(shows("2025-03-14"));
    // The item without a title is named after its version; a snapshot gets the gold badge.
    const DrawnText* untitled = find("Brickwald 1.3-rc.1");
    ASSERT_NE(untitled, nullptr);
    EXPECT_EQ(untitled->colour, colourWhite);
    const DrawnText* badge = find("Snapshot 1.3-rc.1");
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->colour, 0xFFE3A3FFu);
    EXPECT_TRUE(shows("Offline: these are the notes the launcher knows"));
    EXPECT_FALSE(shows("Offline: the update notes can't be fetched"));

    // The friends notice stands above the notes while the game asks for a birth date, and its
    // button opens the account page.
    auto opener = recordOpens();
    // A certificate job's answer: the service wants a birth date for friends and chat.
    LaunchPrep prep;
    prep.social = {true, ApiErrorKind::Other, 403, "birth_date_required", "", 0};
    prep.certificateOutcome.kind = ApiErrorKind::Unreachable;
    app->play.prepArrived(prep, 0, "the web site");
    app->signIn.signedIn("Tester");
    frame();
    screenshot("friends");
    const DrawnText* notice = find("Friends and chat are off");
    ASSERT_NE(notice, nullptr);
    EXPECT_LT(notice->y, find("Deeper caves")->y);
    click("Add it");
    std::string site = builtInWebUrl();
    while (site.ends_with("/"))
        site.pop_back();
    EXPECT_EQ(opened(), site + "/account");
}

TEST_F(PagesTest, OfflineWithoutNotesShowsOnlyTheLogoAndOneLine) {
    openOffline();
    frame();
    screenshot("offline-empty");
    const Rect page = contentRect(app->ui);
    std::vector<std::string> onPage;
    for (const DrawnText& t : texts)
        if (t.x >= page.x && t.y < page.y + page.h) onPage.push_back(t.text);
    EXPECT_EQ(onPage, std::vector<std::string>{"Offline: the update notes can't be fetched"});
}

TEST_F(PagesTest, FiftyItemsFromTheServiceShowThirtyInTheirOrder) {
    // The stand-in service serves news.json from its releases folder as it is.
    const fs::path served = dir / "served";
    fs::create_directories(served);
    {
        std::ofstream feed(served / "news.json");
        feed << "{\"items\": [";
        for (int i = 1; i <= 50; ++i) {
            feed << (i > 1 ? "," : "") << "{\"version\": \"1." << i << ".0\", \"title\": \"News "
                 << i << "\", \"released_at\": \"2025-01-" << (i % 28 + 1 < 10 ? "0" : "")
                 << (i % 28 + 1) << "T10:00:00Z\", \"notes\": \"- Item " << i << "\"}";
        }
        feed << "]}";
    }
    testing::ServiceChild service;
    ASSERT_TRUE(service.start({"--releases", toUtf8(served)}));
    LauncherOptions options;
    options.apiBase = service.baseUrl();
    open(std::move(options));
    ASSERT_TRUE(framesUntil([&] { return app->newsState().items.size() == 30; }));
    frame();
    screenshot("feed-top");
    EXPECT_TRUE(shows("News 1"));
    EXPECT_TRUE(shows("Version 1.1.0"));
    EXPECT_FALSE(shows("News 4"));  // below the page

    // Wheel down to the end: the last card is the feed's 30th.
    const Rect page = contentRect(app->ui);
    moveTo(page.x + page.w / 2, page.y + page.h / 2);
    for (int i = 0; i < 200 && app->nav.newsScroll.target < 100000; ++i) {
        const float before = app->nav.newsScroll.target;
        app->input.wheel = -20;
        frame();
        if (app->nav.newsScroll.target == before) break;
    }
    ASSERT_TRUE(settled(app->nav.newsScroll))
        << app->nav.newsScroll.offset << " " << app->nav.newsScroll.target;
    screenshot("feed-end");
    EXPECT_TRUE(shows("News 30"));
    EXPECT_TRUE(shows("Item 30"));
    EXPECT_FALSE(shows("News 31"));
    // The scroll bar's thumb sits at the bottom of the page.
    EXPECT_GT(app->nav.newsScroll.target, 0);
}

TEST_F(PagesTest, CrashPanelCopiesTheReportAndTheLogAndIsDismissed) {
    installSample("1.2.3");
    openOffline();
    auto opener = recordOpens();
    Profile& profile = app->profiles.currentProfile();
    profile.visibility = LauncherVisibility::keep;
    profile.version = "1.2.3";
    profile.args = "--lines 3 --exit 3";
    frame();
    click("Play");
    ASSERT_TRUE(framesUntil([&] { return app->play.view().game.crashReport.crashed; }));
    EXPECT_EQ(app->nav.page, Page::log);
    EXPECT_TRUE(app->nav.followLog);
    // The view glides to the end of the log.
    ASSERT_TRUE(settled(app->nav.logScroll));
    screenshot("crash");

    EXPECT_TRUE(shows("Brickwald crashed"));
    EXPECT_NE(findPart("It stopped with exit code 3."), nullptr);
    const DrawnText* lastLine = findPart("line 3");
    ASSERT_NE(lastLine, nullptr);
    // Game lines in the log text carry two spaces and their own colour.
    bool gameLine = false;
    for (const DrawnText& t : texts)
        gameLine = gameLine || (t.text == "  line 2" && t.colour == 0xC9CDD8FFu);
    EXPECT_TRUE(gameLine);

    // The report's button label is wider than the button and glides; its button ends 6 units
    // before "Dismiss" begins.
    const DrawnText* dismiss = find("Dismiss");
    ASSERT_NE(dismiss, nullptr);
    clickAt(dismiss->x + dismiss->w / 2 - 96, dismiss->y + 2);
    const std::string report = clipboard();
    const std::string firstLine = "Brickwald 1.2.3 crashed (exit code 3) on " +
                                  std::string(platform::releasePlatformName()) + "\n\n";
    EXPECT_EQ(report, firstLine + app->log.allText());
    EXPECT_NE(report.find("  | line 3\n"), std::string::npos);

    click("Copy log");
    EXPECT_EQ(clipboard(), app->log.allText());

    moveTo(0, 0);
    frame();
    const DrawnText* openFolder = find("Open folder");
    ASSERT_NE(openFolder, nullptr);
    moveTo(openFolder->x + 2, openFolder->y + 2);
    frame();
    EXPECT_EQ(app->ui.tooltip, "Opens the data folder: launcher_log.txt, saves, versions.");
    click("Open folder");
    const std::string folder = toUtf8(app->dataDir);
    EXPECT_EQ(opened(), "file:///" + folder.substr(1));

    nav("News");
    EXPECT_TRUE(shows("!"));
    nav("Log");
    click("Dismiss");
    frame();
    EXPECT_FALSE(app->play.view().game.crashReport.crashed);
    EXPECT_FALSE(shows("Brickwald crashed"));
    screenshot("dismissed");
    nav("News");
    EXPECT_FALSE(shows("!"));
}

TEST_F(PagesTest, ScrollingUpWhileTheGamePrintsStaysAndTheEndFollowsAgain) {
    openOfflineToPlay("--lines 150 --sleep 1500 --lines 150 --sleep 1500 --exit 0");
    nav("Log");
    click("Play");
    ASSERT_TRUE(framesUntil([&] { return logHas("  | line 150\n"); }));
    ASSERT_TRUE(settled(app->nav.logScroll));
    // Following: the newest line is in view.
    {
        const auto lines = gameLinesDrawn();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back()->text, "  line 150");
    }

    const Rect page = contentRect(app->ui);
    moveTo(page.x + page.w / 2, page.y + page.h / 2);
    app->input.wheel = 3;
    frame();
    EXPECT_FALSE(app->nav.followLog);
    ASSERT_TRUE(settled(app->nav.logScroll));
    const std::string top = gameLinesDrawn().front()->text;
    screenshot("scrolled-up");

    // More output arrives: the view stays where it was.
    ASSERT_TRUE(framesUntil([&] {
        const std::string all = app->log.allText();
        return all.find("| line 150\n") != all.rfind("| line 150\n");
    }));
    frame();
    EXPECT_EQ(gameLinesDrawn().front()->text, top);
    EXPECT_FALSE(app->nav.followLog);

    // Back to the end: following again, and new lines come into view.
    for (int i = 0; i < 100 && !app->nav.followLog; ++i) {
        app->input.wheel = -20;
        frame();
    }
    EXPECT_TRUE(app->nav.followLog);
    ASSERT_TRUE(framesUntil([&] { return logHas("Brickwald closed"); }));
    ASSERT_TRUE(settled(app->nav.logScroll));
    screenshot("following");
    const auto lines = gameLinesDrawn();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back()->text, "  line 150");
    EXPECT_EQ(app->logLinesCache().lines.back().text.find("Brickwald closed") != std::string::npos,
              true);
    EXPECT_TRUE(findPart("Brickwald closed") != nullptr);
}

TEST_F(PagesTest, TheLogIsWrappedAgainOnlyWhenItOrThePageWidthChanges) {
    openOffline();
    nav("Log");
    frame();
    const LogLinesCache& lines = app->logLinesCache();
    const std::uint64_t built = lines.rebuilds;
    ASSERT_GT(built, 0u);
    const float width = lines.width;
    for (int i = 0; i < 30; ++i)
        frame();
    EXPECT_EQ(lines.rebuilds, built);

    // A new line: wrapped in with the next frame, once.
    app->log.logInfo("A line written after the page showed");
    frame();
    EXPECT_EQ(lines.rebuilds, built + 1);
    ASSERT_FALSE(lines.lines.empty());
    EXPECT_TRUE(lines.lines.back().text.ends_with("] A line written after the page showed"))
        << lines.lines.back().text;
    frame();
    EXPECT_EQ(lines.rebuilds, built + 1);

    // Half the GUI scale: twice the units across, wrapped once for them.
    app->options.guiScaleRequest = 1;
    frame();
    EXPECT_EQ(lines.rebuilds, built + 2);
    EXPECT_GT(lines.width, width);
    frame();
    EXPECT_EQ(lines.rebuilds, built + 2);
}

TEST_F(PagesTest, UpdateCardInEveryStateAndTheRestartButton) {
    openOffline();
    auto opener = recordOpens();
    const std::string own = app->selfUpdate.view().launcherVersion;
    const std::string site = builtInWebName();

    struct Case {
        const char* name;
        SelfUpdatePhase state;
        std::string updatedTo;
        std::string title;  // empty: no card
        std::string body;
        std::string button;
    };
    const Case table[] = {
        {"disabled", SelfUpdatePhase::Disabled, "", "", "", ""},
        {"idle", SelfUpdatePhase::Idle, "", "", "", ""},
        {"downloading", SelfUpdatePhase::Installing, "", "Updating the launcher to 2.0.0...",
         "12.4 MB of 48.0 MB, in the background", ""},
        {"ready", SelfUpdatePhase::Ready, "", "Launcher 2.0.0 is installed",
         "Restart to start using it.", "Restart to update"},
        {"failed", SelfUpdatePhase::Failed, "", "The launcher couldn't update itself",
         "The download was cut short. It stays at " + own + " and tries again later.", "Details"},
        {"cannot", SelfUpdatePhase::CannotUpdate, "", "Launcher 2.0.0 is out",
         "This copy can't update itself: its folder (/opt/x) is read-only. Download the new "
         "one from " +
             site + ".",
         "Download"},
        {"updated", SelfUpdatePhase::Idle, "2.0.0", "The launcher updated itself to 2.0.0",
         "You're on the newest launcher.", ""},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        const auto progress = driveSelfUpdate(c.state, c.state == SelfUpdatePhase::Failed
                                                           ? "The download was cut short"
                                                           : "its folder (/opt/x) is read-only");
        if (!c.updatedTo.empty()) app->selfUpdate.noteUpdatedTo(c.updatedTo);
        if (progress) {
            progress->done = 12'400'000;
            progress->total = 48'000'000;
            progress->phase = InstallPhase::downloading;
        }
        frame();
        screenshot(std::string("card-") + c.name);
        const Rect page = contentRect(app->ui);
        if (c.title.empty()) {
            // No card and no gap: the offline line sits right under the logo.
            const DrawnText* line = find("Offline: the update notes can't be fetched");
            ASSERT_NE(line, nullptr);
            float logoW = 0;
            float logoH = 0;
            logoSize(app->ui, logoW, logoH);
            EXPECT_EQ(line->y, page.y + 12 + logoH + 16);
            EXPECT_FALSE(shows("Restart"));
            continue;
        }
        const DrawnText* title = find(c.title);
        ASSERT_NE(title, nullptr);
        // The body may wrap: its first words start the first line.
        const DrawnText* body = findPart(c.body.substr(0, 20));
        ASSERT_NE(body, nullptr);
        std::string whole = body->text;
        std::replace(whole.begin(), whole.end(), '\n', ' ');
        EXPECT_EQ(whole, c.body);
        if (!c.button.empty()) {
            EXPECT_TRUE(shows(c.button));
        }
        EXPECT_EQ(shows("Restart"), c.state == SelfUpdatePhase::Ready);
    }

    // The download is checked: the other body, and the bar is full.
    const auto progress = driveSelfUpdate(SelfUpdatePhase::Installing);
    progress->done = 48'000'000;
    progress->total = 48'000'000;
    progress->phase = InstallPhase::verifying;
    frame();
    EXPECT_TRUE(shows("Checking and installing it"));
    screenshot("card-checking");

    // "Details" opens the log page; "Download" the download page.
    driveSelfUpdate(SelfUpdatePhase::Failed, "The download was cut short");
    frame();
    click("Details");
    EXPECT_EQ(app->nav.page, Page::log);
    nav("News");
    driveSelfUpdate(SelfUpdatePhase::CannotUpdate, "its folder (/opt/x) is read-only");
    frame();
    click("Download");
    std::string download = builtInWebUrl();
    while (download.ends_with("/"))
        download.pop_back();
    EXPECT_EQ(opened(), download + "/download");

    // Ready while a game runs: the buttons are disabled and say why.
    driveSelfUpdate(SelfUpdatePhase::Ready);
    // The sample game, installed now, plays until this file appears.
    const fs::path gameEnd = dir / "game-end";
    installSample("1.2.0");
    app->scanInstalledVersions();
    Profile& profile = app->profiles.currentProfile();
    profile.visibility = LauncherVisibility::keep;
    profile.args = "--wait-for " + toUtf8(gameEnd);
    app->playSelected();
    ASSERT_TRUE(framesUntil([&] { return app->play.view().game.phase == LaunchPhase::running; }));
    frame();
    EXPECT_TRUE(shows("It starts once the game closes, or next time."));
    EXPECT_EQ(find("Restart to update")->colour, colourDisabled);
    const DrawnText* restart = find("Restart");
    ASSERT_NE(restart, nullptr);
    EXPECT_EQ(restart->colour, colourDisabled);
    moveTo(restart->x + 2, restart->y + 2);
    frame();
    EXPECT_EQ(app->ui.tooltip,
              "Launcher 2.0.0 is installed: it starts once the game closes, or next time.");
    screenshot("ready-busy");
    click("Restart");
    EXPECT_FALSE(app->selfUpdate.view().restartPending);

    // Idle again: the text changes, and the sidebar's button restarts.
    std::ofstream(gameEnd) << "end";
    ASSERT_TRUE(framesUntil([&] { return app->play.view().game.phase == LaunchPhase::idle; }));
    moveTo(restart->x + 2, restart->y + 2);
    frame();
    EXPECT_EQ(app->ui.tooltip, "Launcher 2.0.0 is installed: restart into it now.");
    EXPECT_TRUE(shows("Restart to start using it."));
    // The restart button sits 28 units above the end of the navigation column.
    EXPECT_GE(restart->y, app->ui.height - 58 - 28);
    EXPECT_LT(restart->y, app->ui.height - 58 - 8);
    screenshot("ready-idle");
    click("Restart");
    EXPECT_TRUE(app->selfUpdate.view().restartPending);
    EXPECT_TRUE(logHas("Restarting into the new launcher"));
}

TEST_F(PagesTest, GuiScalesOneToThree) {
    installSilentCrash("1.2.0");
    for (int scale = 1; scale <= 3; ++scale) {
        SCOPED_TRACE(scale);
        openOffline(scale == 3 ? 1280 : 1100, scale == 3 ? 780 : 680, scale);
        ASSERT_EQ(app->ui.guiScale, scale);
        app->newsFetched({item("1.2.0", "Deeper caves", "2025-03-14",
                               "## What's new\n- Faster *loading*\n- A longer line of notes that "
                               "wraps when the column is narrow enough to need it"),
                          item("1.1.0", "", "2025-01-02", "Fixes.")});
        driveSelfUpdate(SelfUpdatePhase::Ready);
        crashTheGame();
        app->showPage(Page::news);
        frame();
        screenshot("news-" + std::to_string(scale));
        EXPECT_TRUE(shows("Deeper caves"));
        nav("Log");
        for (int i = 0; i < 30; ++i)
            app->log.gameOutput("output line " + std::to_string(i) + "\n");
        ASSERT_TRUE(settled(app->nav.logScroll));
        screenshot("log-" + std::to_string(scale));
        EXPECT_TRUE(shows("(it wrote nothing)"));
        // The header stays at the frame's scale; from 3 on the log text is one scale smaller:
        // its units are 3/2 of the page's.
        const DrawnText* header = find("Launcher Log");
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->x, kSidebarWidth + 10);
        const DrawnText* line = find("  output line 29");
        ASSERT_NE(line, nullptr);
        const float k = scale >= 3 ? 1.5f : 1.0f;
        EXPECT_FLOAT_EQ(line->x, (kSidebarWidth + 10 + 6) * k);
        app.reset();
        texts.clear();
    }
}

}  // namespace
}  // namespace launcher
