// The launcher without a mouse, in a real window on a virtual display: the focus order of each
// page (one table per page, at several GUI scales, with a ring that covers no text), a road by
// keyboard alone and the same road by a game controller, SDL's virtual one plugged in while the
// launcher runs. Keys and pad presses are real SDL events taken by the application's own event
// handling, as the frame loop takes them.
#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "screens/window_driver.h"

namespace launcher {
namespace {

using testing::LauncherWindowTest;

// The pads' help, as the status line shows it: its start and its end (a narrow play bar puts
// them on two lines).
constexpr const char* kPadHelpStart = "A: choose, B: back";
constexpr const char* kPadHelpEnd = "D-pad or stick: move";

bool overlaps(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

class KeyboardPadTest : public LauncherWindowTest {
protected:
    // Takes every queued event through the application's event handling, a frame after each
    // batch the loop would take together.
    void deliver() {
        for (int i = 0; i < 50; ++i) {
            SDL_PumpEvents();
            if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) <= 0) {
                break;
            }
            app->takeInput(0);
            frame();
        }
        frame();
    }
    void key(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = SDL_GetWindowID(app->window);
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
        e.type = SDL_KEYUP;
        e.key.state = SDL_RELEASED;
        SDL_PushEvent(&e);
        deliver();
    }
    void keys(SDL_Keycode sym, int times) {
        for (int i = 0; i < times; ++i)
            key(sym);
    }
    void typeText(const std::string& text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = SDL_GetWindowID(app->window);
        SDL_strlcpy(e.text.text, text.c_str(), sizeof(e.text.text));
        SDL_PushEvent(&e);
        deliver();
    }

    // The focused widget as drawn in the last frame, null for none.
    const FocusEntry* focusedEntry() const {
        for (const FocusEntry& e : app->ui.focusRing)
            if (e.id == app->ui.focusId) return &e;
        return nullptr;
    }
    // The last text drawn inside a widget's rectangle (over what an open list covers): its
    // label, a field's text or placeholder.
    std::string textIn(const Rect& r) const {
        std::string last;
        for (const DrawnText& t : texts) {
            if (!t.text.empty() && t.x >= r.x && t.x < r.x + r.w && t.y >= r.y - 1 &&
                t.y < r.y + r.h) {
                last = t.text;
            }
        }
        return last;
    }
    std::string focused() const {
        const FocusEntry* e = focusedEntry();
        return e == nullptr ? "(nothing)" : textIn(e->rect);
    }
    // Whether the ring around the widget (one unit outside it) would cross a text drawn in the
    // last frame; names the text.
    std::string textUnderRing(const Rect& r) const {
        const Rect lines[] = {{r.x - 1, r.y - 1, r.w + 2, 1},
                              {r.x - 1, r.y + r.h, r.w + 2, 1},
                              {r.x - 1, r.y - 1, 1, r.h + 2},
                              {r.x + r.w, r.y - 1, 1, r.h + 2}};
        const auto scale = static_cast<float>(app->ui.guiScale);
        for (const DrawnText& t : texts) {
            // What shows of the text: its box within the clip it was drawn under.
            Rect shown{t.x, t.y, t.w, t.h};
            if (t.clip.w > 0) {
                const float left = std::max(shown.x, static_cast<float>(t.clip.x) / scale);
                const float top = std::max(shown.y, static_cast<float>(t.clip.y) / scale);
                const float right =
                    std::min(shown.x + shown.w, static_cast<float>(t.clip.x + t.clip.w) / scale);
                const float bottom =
                    std::min(shown.y + shown.h, static_cast<float>(t.clip.y + t.clip.h) / scale);
                shown = {left, top, right - left, bottom - top};
            }
            if (t.text.empty() || shown.w <= 0 || shown.h <= 0) continue;
            for (const Rect& line : lines) {
                if (overlaps(line, shown)) return t.text;
            }
        }
        return "";
    }
    bool showsPadHelp() const {
        bool start = false;
        bool end = false;
        for (const DrawnText& t : texts) {
            start = start || t.text.find(kPadHelpStart) != std::string::npos;
            end = end || t.text.find(kPadHelpEnd) != std::string::npos;
        }
        return start && end;
    }
    bool ringShown() const { return app->ui.focusVisible && focusedEntry() != nullptr; }
};

TEST_F(KeyboardPadTest, FocusOrderOfEachPage) {
    // The page's controls between the navigation and the play bar. A text field with the focus
    // shows its text, and no placeholder while empty.
    struct PageOrder {
        Page page;
        std::vector<std::string> controls;
    };
    const std::vector<std::string> navigation = {"News", "Skin", "Profiles", "Log"};
    const std::vector<std::string> playBar = {"Brickwald", "New", "Edit", "Play", "Log in"};
    const PageOrder table[] = {
        {Page::news, {}},
        {Page::skin, {"Log in"}},
        {Page::profiles,
         {"Brickwald", "Latest release (1.2.0)", "", "", "", "Fullscreen", "", "Keep open",
          "Verify files", "Cancel", "Save Profile"}},
        {Page::log, {"Copy log", "Open folder"}},
    };
    struct Window {
        int width, height, scale;
    };
    installSample("1.2.0");
    for (const Window& w : {Window{1100, 680, 2}, Window{720, 460, 1}, Window{1440, 900, 3}}) {
        SCOPED_TRACE(w.scale);
        app.reset();
        openOffline(w.width, w.height, w.scale);
        ASSERT_EQ(app->ui.guiScale, w.scale);
        app->profiles.currentProfile().visibility = LauncherVisibility::keep;
        for (const PageOrder& p : table) {
            app->showPage(p.page);
            if (p.page == Page::profiles) app->openProfileEditor(0);
            frame();
            std::vector<std::string> expected = navigation;
            expected.insert(expected.end(), p.controls.begin(), p.controls.end());
            expected.insert(expected.end(), playBar.begin(), playBar.end());
            app->ui.focusId = 0;
            app->ui.focusAnchor = 0;
            for (const std::string& text : expected) {
                key(SDLK_TAB);
                EXPECT_EQ(focused(), text) << "page " << static_cast<int>(p.page);
                ASSERT_TRUE(ringShown());
                EXPECT_EQ(textUnderRing(focusedEntry()->rect), "") << "around " << text;
            }
            key(SDLK_TAB);
            EXPECT_EQ(focused(), expected.front()) << "Tab goes round";
            key(SDLK_TAB, KMOD_LSHIFT);
            EXPECT_EQ(focused(), expected.back()) << "Shift+Tab goes back";
        }
    }
}

TEST_F(KeyboardPadTest, KeyboardRoad) {
    openOfflineToPlay("--exit 0");
    frame();
    EXPECT_FALSE(ringShown());
    // From the start, Tab to Play and Enter: the game starts.
    keys(SDLK_TAB, 8);
    ASSERT_EQ(focused(), "Play");
    key(SDLK_RETURN);
    EXPECT_TRUE(logHas("Playing offline"));
    ASSERT_TRUE(framesUntil([&] { return logHas("Brickwald closed"); }));
    ASSERT_TRUE(framesUntil([&] { return app->play.view().game.phase == LaunchPhase::idle; }));

    // Back to the navigation and to the Profiles page.
    frame();
    ASSERT_EQ(focused(), "Play");
    for (int i = 0; i < 5; ++i)
        key(SDLK_TAB, KMOD_LSHIFT);
    ASSERT_EQ(focused(), "Profiles");
    key(SDLK_DOWN);  // the arrows move in the navigation
    EXPECT_EQ(focused(), "Log");
    key(SDLK_UP);
    ASSERT_EQ(focused(), "Profiles");
    key(SDLK_RETURN);
    ASSERT_EQ(app->nav.page, Page::profiles);

    // The name, typed.
    keys(SDLK_TAB, 2);
    ASSERT_EQ(focused(), "Brickwald");
    key(SDLK_END);
    keys(SDLK_BACKSPACE, 9);
    typeText("Keys");
    EXPECT_EQ(app->profileForm().profile.name, "Keys");

    // The version from its list: Enter opens it on the current setting, the arrows move, Enter
    // picks, and the focus is back on the button.
    key(SDLK_TAB);
    key(SDLK_RETURN);
    ASSERT_EQ(app->nav.dropDown, DropDownKind::version);
    EXPECT_EQ(focused(), "Latest release (1.2.0)");
    keys(SDLK_DOWN, 2);
    EXPECT_EQ(focused(), "1.2.0  (installed)");
    key(SDLK_RETURN);
    EXPECT_EQ(app->nav.dropDown, DropDownKind::closed);
    EXPECT_EQ(app->profileForm().profile.version, "1.2.0");
    EXPECT_EQ(focused(), "Brickwald 1.2.0");

    // Space ticks Fullscreen.
    keys(SDLK_TAB, 4);
    ASSERT_EQ(focused(), "Fullscreen");
    key(SDLK_SPACE);
    EXPECT_TRUE(app->profileForm().profile.fullscreen);

    // Escape closes a list and leaves the page alone.
    keys(SDLK_TAB, 2);
    ASSERT_EQ(focused(), "Keep open");
    key(SDLK_SPACE);
    ASSERT_EQ(app->nav.dropDown, DropDownKind::launcher);
    key(SDLK_ESCAPE);
    EXPECT_EQ(app->nav.dropDown, DropDownKind::closed);
    EXPECT_EQ(app->nav.page, Page::profiles);
    EXPECT_EQ(focused(), "Keep open");

    keys(SDLK_TAB, 3);
    ASSERT_EQ(focused(), "Save Profile");
    key(SDLK_RETURN);
    EXPECT_EQ(app->nav.page, Page::news);
    EXPECT_TRUE(logHas("Saved profile Keys"));
    EXPECT_EQ(app->play.view().game.phase,
              LaunchPhase::idle);  // the Enter that saved did not also play
    ProfileStore store;
    store.loadProfiles(app->profilesFile);
    ASSERT_EQ(store.findProfile("Keys"), 0);
    EXPECT_EQ(store.profiles[0].version, "1.2.0");
    EXPECT_TRUE(store.profiles[0].fullscreen);

    // The sign-in screen: Enter on "Log in" opens it on its main button, Escape closes it and
    // the focus is where it was.
    key(SDLK_TAB, KMOD_LSHIFT);
    ASSERT_EQ(focused(), "Log in");
    key(SDLK_RETURN);
    ASSERT_TRUE(app->signIn.view().overlay);
    EXPECT_EQ(focused(), "Log in with your browser");
    key(SDLK_ESCAPE);
    EXPECT_FALSE(app->signIn.view().overlay);
    EXPECT_EQ(focused(), "Log in");
}

// SDL's virtual game controller, plugged in while the launcher runs. Its presses reach the
// launcher as a real pad's do: SDL reads its state when events are pumped.
class VirtualPad {
public:
    VirtualPad() {
        index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER,
                                           SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
        if (index_ >= 0) id_ = SDL_JoystickGetDeviceInstanceID(index_);
    }
    ~VirtualPad() {
        if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
    }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool attached() const { return index_ >= 0; }
    // Whether the launcher has opened it as a game controller.
    bool opened() const { return SDL_GameControllerFromInstanceID(id_) != nullptr; }
    void setButton(SDL_GameControllerButton button, bool down) const {
        SDL_JoystickSetVirtualButton(SDL_JoystickFromInstanceID(id_), button,
                                     down ? SDL_PRESSED : SDL_RELEASED);
    }

private:
    int index_ = -1;
    SDL_JoystickID id_ = -1;
};

TEST_F(KeyboardPadTest, GamepadRoad) {
    openOfflineToPlay("--exit 0");
    frame();
    EXPECT_FALSE(showsPadHelp());
    VirtualPad pad;
    // The Windows build's SDL, cross-built from Debian's sources, has no virtual controller: the
    // road runs where SDL has one (Debian's own SDL) and is skipped, saying why, elsewhere.
    if (!pad.attached() &&
        std::string(SDL_GetError()).find("not built with virtual-joystick support") !=
            std::string::npos) {
        GTEST_SKIP() << SDL_GetError();
    }
    ASSERT_TRUE(pad.attached()) << SDL_GetError();
    for (int i = 0; i < 100 && !pad.opened(); ++i)
        deliver();
    ASSERT_TRUE(pad.opened());
    const auto press = [&](SDL_GameControllerButton button) {
        pad.setButton(button, true);
        deliver();
        pad.setButton(button, false);
        deliver();
    };

    // The first move lands on Play, and the play bar says what the buttons do.
    press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(focused(), "Play");
    EXPECT_TRUE(ringShown());
    EXPECT_TRUE(showsPadHelp());
    press(SDL_CONTROLLER_BUTTON_A);
    EXPECT_TRUE(logHas("Playing offline"));
    ASSERT_TRUE(framesUntil([&] { return app->play.view().game.phase == LaunchPhase::idle; }));

    // The shoulders step through the pages; B goes back.
    press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    EXPECT_EQ(app->nav.page, Page::skin);
    press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    EXPECT_EQ(app->nav.page, Page::profiles);
    press(SDL_CONTROLLER_BUTTON_B);
    EXPECT_EQ(app->nav.page, Page::news);
    press(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    EXPECT_EQ(app->nav.page, Page::log);
    press(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    ASSERT_EQ(app->nav.page, Page::profiles);

    // Through the editor: the D-pad from Play up into the form, A opens the launcher's list, B
    // closes it, A again, up a row, A picks; then Save.
    struct Step {
        SDL_GameControllerButton button;
        std::string focus;
    };
    const Step road[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, "Cancel"},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, "Keep open"},
        {SDL_CONTROLLER_BUTTON_A, "Keep open"},  // the list, on the current setting
        {SDL_CONTROLLER_BUTTON_B, "Keep open"},
        {SDL_CONTROLLER_BUTTON_A, "Keep open"},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, "Hide while playing"},
        {SDL_CONTROLLER_BUTTON_A, "Hide while playing"},  // picked: the button shows it
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "Cancel"},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "Save Profile"},
    };
    const DropDownKind listAfter[] = {
        DropDownKind::closed, DropDownKind::closed,   DropDownKind::launcher,
        DropDownKind::closed, DropDownKind::launcher, DropDownKind::launcher,
        DropDownKind::closed, DropDownKind::closed,   DropDownKind::closed};
    for (std::size_t i = 0; i < std::size(road); ++i) {
        press(road[i].button);
        EXPECT_EQ(focused(), road[i].focus) << "step " << i;
        EXPECT_EQ(app->nav.dropDown, listAfter[i]) << "step " << i;
        EXPECT_EQ(app->nav.page, Page::profiles) << "step " << i;
    }
    press(SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(app->nav.page, Page::news);
    EXPECT_TRUE(logHas("Saved profile Brickwald"));
    ProfileStore store;
    store.loadProfiles(app->profilesFile);
    ASSERT_EQ(store.profiles.size(), 1u);
    EXPECT_EQ(store.profiles[0].visibility, LauncherVisibility::hide);

    // The help leaves after its few seconds; the pad keeps working.
    ASSERT_TRUE(framesUntil([&] { return !showsPadHelp(); }));
    press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    EXPECT_EQ(app->nav.page, Page::skin);
}

}  // namespace
}  // namespace launcher
