// The main window, the play bar and the profile editor in a real window on a virtual display,
// without the network: layout, navigation, Escape and the modal gate, the profile drop-down,
// making, checking, saving and deleting profiles, and Play from an installed version.
#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/files.h"
#include "base/log.h"
#include "screens/window_driver.h"
#include "ui/palette.h"

namespace launcher {
namespace {

using testing::LauncherWindowTest;

// The store as the next start would read it.
ProfileStore reloadStore(const LauncherApp& app) {
    ProfileStore store;
    store.loadProfiles(app.profilesFile);
    return store;
}

TEST_F(LauncherWindowTest, MinimumSizeAtScaleOneShowsNavigationAndTheWholePlayBar) {
    openOffline(720, 460, 1);
    ASSERT_EQ(app->ui.guiScale, 1);
    frame();
    screenshot("minimum");
    for (const char* item : {"News", "Skin", "Profiles", "Log"}) {
        const DrawnText* t = findIn(item, {0, 0, 112, 460});
        ASSERT_NE(t, nullptr) << item;
        EXPECT_LE(t->x + t->w, 112) << item;
        EXPECT_LE(t->y + t->h, 460 - 58) << item;
    }
    for (const char* text : {"Profile", "Brickwald", "New", "Edit", "Play",
                             "Offline, and nothing is installed yet", "Not logged in", "Log in"}) {
        const DrawnText* t = find(text);
        ASSERT_NE(t, nullptr) << text;
        EXPECT_GE(t->x, 0) << text;
        EXPECT_LE(t->x + t->w, 720) << text;
        EXPECT_GE(t->y, 460 - 58) << text;
        EXPECT_LE(t->y + t->h, 460) << text;
    }
}

TEST_F(LauncherWindowTest, NavigationEscapeAndTheCrashBadge) {
    openOfflineToPlay("--exit 3");
    EXPECT_EQ(app->nav.page, Page::news);
    nav("Skin");
    EXPECT_EQ(app->nav.page, Page::skin);
    escape();
    EXPECT_EQ(app->nav.page, Page::news);
    nav("Log");
    EXPECT_EQ(app->nav.page, Page::log);
    escape();  // nothing to leave on the log page
    EXPECT_EQ(app->nav.page, Page::log);

    click("Play");
    ASSERT_TRUE(framesUntil([&] { return app->play.view().game.crashReport.crashed; }));
    EXPECT_EQ(app->nav.page, Page::log);
    EXPECT_FALSE(shows("!"));  // the log page is the current one
    nav("News");
    EXPECT_TRUE(shows("!"));
    screenshot("crash-badge");
    nav("Log");
    EXPECT_FALSE(shows("!"));

    // Clicking the selected item again does not reset the editor.
    nav("Profiles");
    ASSERT_EQ(app->nav.page, Page::profiles);
    editForm([](ProfileForm& form) { form.profile.args = "--rd 16"; });
    nav("Profiles");
    EXPECT_EQ(app->profileForm().profile.args, "--rd 16");
}

TEST_F(LauncherWindowTest, ProfileDropDownOpensWithoutPickingAndPicksLater) {
    openOffline();
    addProfile("Second");
    frame();

    click("Brickwald");  // the selector shows the selected profile
    ASSERT_EQ(app->nav.dropDown, DropDownKind::profiles);
    EXPECT_EQ(app->profiles.selectedProfile, "Brickwald");
    screenshot("profiles-open");
    // Under the open list the navigation sees no pointer: a click there only closes the list.
    clickAt(40, 18);
    EXPECT_EQ(app->nav.dropDown, DropDownKind::closed);
    EXPECT_EQ(app->nav.page, Page::news);

    click("Brickwald");
    ASSERT_EQ(app->nav.dropDown, DropDownKind::profiles);
    const DrawnText* entry = nullptr;
    for (const DrawnText& t : texts)
        if (t.text == "Second") entry = &t;
    ASSERT_NE(entry, nullptr);
    clickAt(entry->x + 2, entry->y + 2);
    EXPECT_EQ(app->nav.dropDown, DropDownKind::closed);
    EXPECT_EQ(app->profiles.selectedProfile, "Second");
    EXPECT_EQ(reloadStore(*app).selectedProfile, "Second");
    EXPECT_TRUE(shows("Second"));
}

TEST_F(LauncherWindowTest, EscapeClosesTheDropDownBeforeThePage) {
    installSample("1.2.0");
    openOffline();
    click("Edit");
    ASSERT_EQ(app->nav.page, Page::profiles);
    EXPECT_TRUE(shows("Edit Profile"));
    click("Latest release (1.2.0)");
    ASSERT_EQ(app->nav.dropDown, DropDownKind::version);
    screenshot("version-open");
    escape();
    EXPECT_EQ(app->nav.dropDown, DropDownKind::closed);
    EXPECT_EQ(app->nav.page, Page::profiles);
    escape();
    EXPECT_EQ(app->nav.page, Page::news);
}

TEST_F(LauncherWindowTest, VersionListShowsWhatFitsAndMarksTheCurrentSetting) {
    // Thirty installed versions (a file named as the game program is all a folder needs).
    for (int i = 0; i < 30; ++i) {
        const std::filesystem::path folder =
            dir / "data" / "versions" / ("1." + std::to_string(i) + ".0");
        std::filesystem::create_directories(folder);
        std::ofstream(folder / platform::gameProgramName()) << "x";
    }
    openOffline(720, 460, 1);
    click("Edit");
    click("Latest release (1.29.0)");
    ASSERT_EQ(app->nav.dropDown, DropDownKind::version);
    screenshot("versions");
    // The card's version row ends at y = 165 at this size: (402 - 165 - 8) / 15 rows fit below.
    int rows = 0;
    for (const DrawnText& t : texts)
        rows += t.text.ends_with("  (installed)") ? 1 : 0;
    EXPECT_EQ(rows + 2, 15);
    const DrawnText* current = nullptr;
    for (const DrawnText& t : texts)
        if (t.text == "Latest release (1.29.0)" && t.y > 165) current = &t;
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->colour, 0xFFD66BFFu);
}

TEST_F(LauncherWindowTest, NewProfilePinnedToASnapshotIsSavedAndSelected) {
    installSample("1.2.0");
    installSample("1.3-rc.1");
    openOffline();
    click("New");
    ASSERT_EQ(app->nav.page, Page::profiles);
    EXPECT_TRUE(shows("New Profile"));
    EXPECT_EQ(app->profileForm().editingIndex, -1);
    EXPECT_FALSE(shows("Delete Profile"));

    // Replace the proposed name: click into the field, go to its end, erase, type.
    const DrawnText* name = nullptr;
    for (const DrawnText& t : texts)
        if (t.text == "New Profile" && t.colour == colourText) name = &t;
    ASSERT_NE(name, nullptr);
    clickAt(name->x + name->w / 2, name->y + 2);
    press(keyEnd);
    for (int i = 0; i < 11; ++i)
        press(keyBackspace);
    type("Snapshots");
    EXPECT_EQ(app->profileForm().profile.name, "Snapshots");

    click("Latest release (1.2.0)");
    ASSERT_EQ(app->nav.dropDown, DropDownKind::version);
    EXPECT_TRUE(shows("Latest snapshot"));
    EXPECT_TRUE(shows("1.2.0  (installed)"));
    click("1.3-rc.1  (installed)");
    EXPECT_EQ(app->profileForm().profile.version, "1.3-rc.1");
    EXPECT_TRUE(shows("Brickwald 1.3-rc.1"));

    click("Hide while playing");
    ASSERT_EQ(app->nav.dropDown, DropDownKind::launcher);
    click("Keep open");
    EXPECT_EQ(app->profileForm().profile.visibility, LauncherVisibility::keep);

    // Tab goes from the name through the fields in order: game folder, width, height.
    tab();
    tab();
    tab();
    type("12a80");
    EXPECT_EQ(app->profileForm().widthText, "1280");
    tab();
    type("720");
    EXPECT_EQ(app->profileForm().heightText, "720");
    screenshot("new-profile");

    click("Save Profile");
    EXPECT_EQ(app->nav.page, Page::news);
    EXPECT_TRUE(logHas("Saved profile Snapshots"));
    const ProfileStore store = reloadStore(*app);
    EXPECT_EQ(store.selectedProfile, "Snapshots");
    ASSERT_EQ(store.profiles.size(), 2u);
    const Profile& saved = store.profiles[1];
    EXPECT_EQ(saved.version, "1.3-rc.1");
    EXPECT_EQ(saved.width, 1280);
    EXPECT_EQ(saved.height, 720);
    EXPECT_EQ(saved.visibility, LauncherVisibility::keep);
    EXPECT_EQ(app->playStatus(), "Ready to play Brickwald 1.3-rc.1");

    // A second "New" while "New Profile" is taken proposes the next free name.
    addProfile("New Profile");
    click("New");
    EXPECT_EQ(app->profileForm().profile.name, "New Profile (2)");
}

TEST_F(LauncherWindowTest, ValidationBlocksSaving) {
    openOffline();
    addProfile("Other");
    struct Case {
        std::string name;
        std::string message;  // empty: valid
    };
    const Case table[] = {
        {"   ", "Give the profile a name"},
        {"Other", "That name is taken"},
        {" Other ", "That name is taken"},
        {"Brickwald", ""},
        // 40 characters of two bytes each: more than a stored name keeps.
        {[] {
             std::string s;
             for (int i = 0; i < 40; ++i)
                 s += "\xC3\xA9";
             return s;
         }(),
         "That name is too long"},
    };
    click("Edit");
    for (const Case& c : table) {
        editForm([&](ProfileForm& form) { form.profile.name = c.name; });
        frame();
        if (c.message.empty()) {
            for (const char* m :
                 {"Give the profile a name", "That name is taken", "That name is too long"})
                EXPECT_FALSE(shows(m)) << c.name;
            continue;
        }
        EXPECT_TRUE(shows(c.message)) << c.name;
        click("Save Profile");
        EXPECT_EQ(app->nav.page, Page::profiles) << c.name;
        press(keyEnter);
        EXPECT_EQ(app->nav.page, Page::profiles) << c.name;
        EXPECT_FALSE(logHas("Saved profile")) << c.name;
    }

    // A width without a height saves neither; Enter saves a valid form.
    editForm([](ProfileForm& form) {
        form.profile.name = "Renamed";
        form.widthText = "1920";
        form.heightText.clear();
    });
    frame();
    press(keyEnter);
    EXPECT_EQ(app->nav.page, Page::news);
    const ProfileStore store = reloadStore(*app);
    ASSERT_GE(store.findProfile("Renamed"), 0);
    const Profile& saved = store.profiles[static_cast<std::size_t>(store.findProfile("Renamed"))];
    EXPECT_EQ(saved.width, 0);
    EXPECT_EQ(saved.height, 0);
}

TEST_F(LauncherWindowTest, DeleteAndCancel) {
    openOffline();
    click("Edit");
    EXPECT_FALSE(shows("Delete Profile"));  // the only profile
    editForm([](ProfileForm& form) { form.profile.args = "--changed"; });
    click("Cancel");
    EXPECT_EQ(app->nav.page, Page::news);
    EXPECT_TRUE(app->profiles.currentProfile().args.empty());

    addProfile("Second");
    app->selectProfile("Second");
    click("Edit");
    ASSERT_TRUE(shows("Delete Profile"));
    screenshot("edit-second");
    click("Delete Profile");
    EXPECT_EQ(app->nav.page, Page::news);
    EXPECT_TRUE(logHas("Deleted profile Second"));
    const ProfileStore store = reloadStore(*app);
    ASSERT_EQ(store.profiles.size(), 1u);
    EXPECT_EQ(store.selectedProfile, "Brickwald");
}

TEST_F(LauncherWindowTest, PlayStartsTheInstalledGameAndEnterToo) {
    openOfflineToPlay("--lines 2 --exit 0");
    frame();
    EXPECT_TRUE(shows("Ready to play Brickwald 1.2.0"));
    click("Play");
    EXPECT_TRUE(logHas("Playing offline"));
    ASSERT_TRUE(framesUntil([&] { return logHas("Brickwald closed"); }));
    EXPECT_TRUE(logHas("  | line 2\n"));

    // Enter in the editor saves the profile and does not also start the game; on the news
    // page it plays.
    click("Edit");
    press(keyEnter);
    EXPECT_EQ(app->nav.page, Page::news);
    EXPECT_TRUE(logHas("Saved profile Brickwald"));
    EXPECT_EQ(app->play.view().game.phase, LaunchPhase::idle);
    press(keyEnter);
    EXPECT_NE(app->play.view().game.phase, LaunchPhase::idle);
    ASSERT_TRUE(framesUntil([&] { return app->play.view().game.phase == LaunchPhase::idle; }));
}

// A slow frame finds several of the player's actions queued at once (real events through SDL's
// queue, as the loop takes them): opening the profile list, Escape, then a click on Play. Each
// must apply in its turn, where the pointer was at the time, not all in one frame at the
// pointer's last place (which never opened the list, or let the open list swallow the click).
TEST_F(LauncherWindowTest, ActionsQueuedDuringASlowFrameApplyInTheirOrder) {
    openOfflineToPlay("--exit 0");
    frame();
    const DrawnText* selector = find("Brickwald");
    const DrawnText* play = find("Play");
    ASSERT_NE(selector, nullptr);
    ASSERT_NE(play, nullptr);
    const float scale = static_cast<float>(app->ui.guiScale);
    const auto pixel = [scale](float units) { return static_cast<Sint32>(units * scale); };
    const Sint32 selX = pixel(selector->x + selector->w / 2), selY = pixel(selector->y + 2);
    const Sint32 playX = pixel(play->x + play->w / 2), playY = pixel(play->y + play->h / 2);
    const Uint32 windowId = SDL_GetWindowID(app->window);
    auto motion = [&](Sint32 x, Sint32 y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = windowId;
        e.motion.x = x;
        e.motion.y = y;
        SDL_PushEvent(&e);
    };
    auto button = [&](Uint32 type, Sint32 x, Sint32 y) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = windowId;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    };
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // what the display sent so far is not ours
    motion(selX, selY);
    button(SDL_MOUSEBUTTONDOWN, selX, selY);
    button(SDL_MOUSEBUTTONUP, selX, selY);
    SDL_Event escape{};
    escape.type = SDL_KEYDOWN;
    escape.key.windowID = windowId;
    escape.key.state = SDL_PRESSED;
    escape.key.keysym.sym = SDLK_ESCAPE;
    escape.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    SDL_PushEvent(&escape);
    motion(playX, playY);
    button(SDL_MOUSEBUTTONDOWN, playX, playY);
    button(SDL_MOUSEBUTTONUP, playX, playY);

    bool listOpened = false;
    for (int i = 0; i < 10 && !logHas("Playing offline"); ++i) {
        app->takeInput(0);
        app->frame(1.0f / 60);
        listOpened = listOpened || app->nav.dropDown == DropDownKind::profiles;
    }
    EXPECT_TRUE(listOpened);
    EXPECT_EQ(app->nav.dropDown, DropDownKind::closed);
    EXPECT_TRUE(logHas("Playing offline"));
    ASSERT_TRUE(framesUntil([&] { return app->play.view().game.phase == LaunchPhase::idle; }));
}

TEST_F(LauncherWindowTest, SignInScreenTakesTheInputAndOffersOfflinePlay) {
    openOffline();
    click("Log in");
    ASSERT_TRUE(app->signIn.view().overlay);
    screenshot("sign-in-offline");
    nav("Skin");  // under the overlay: nothing happens
    EXPECT_EQ(app->nav.page, Page::news);
    // Offline with nothing installed: the offline button is disabled and says why.
    const DrawnText* play = find("Play offline");
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->colour, colourDisabled);
    moveTo(play->x + 2, play->y + 2);
    frame();
    EXPECT_EQ(app->ui.tooltip, "Nothing is installed yet: that needs the internet.");
    escape();
    EXPECT_FALSE(app->signIn.view().overlay);
    click("Log in");
    click("Cancel");
    EXPECT_FALSE(app->signIn.view().overlay);
}

TEST_F(LauncherWindowTest, PlayOfflineFromTheSignInScreen) {
    installSample("1.2.0");
    openOffline();
    app->profiles.currentProfile().visibility = LauncherVisibility::keep;
    click("Log in");
    click("Play offline (1.2.0)");
    EXPECT_FALSE(app->signIn.view().overlay);
    EXPECT_TRUE(logHas("Playing offline"));
    ASSERT_TRUE(framesUntil([&] { return logHas("Brickwald closed"); }));
}

TEST_F(LauncherWindowTest, VerifyFilesOfAVersionInstalledWithoutAList) {
    installSample("1.2.0");
    openOffline();
    click("Edit");
    ASSERT_TRUE(shows("Verify files"));
    EXPECT_FALSE(shows("Repair"));
    click("Verify files");
    ASSERT_TRUE(framesUntil([&] { return !app->verify.view().busy; }));
    frame();
    screenshot("verify-no-list");
    EXPECT_TRUE(shows("1.2.0 was installed without a list of its files"));
    EXPECT_TRUE(
        logHas("Brickwald 1.2.0 was installed before the launcher kept a list of its files"));
    // Repair needs the release from the service; offline it says why it cannot.
    ASSERT_TRUE(shows("Repair"));
    click("Repair");
    frame();
    EXPECT_TRUE(shows("Cannot repair 1.2.0 now: it is not in the list of releases"));
}

}  // namespace
}  // namespace launcher
