// The screens of the main window. Each is a function that draws what it is given in this frame
// and returns what the player asked for (a press of Play, Save, a page to show, ...); it changes
// nothing else. The application applies those requests in one place after the frame's screens
// have been drawn, as the caller of an immediate-mode widget acts on a widget that returned true.
// Layout is in GUI units.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "profiles/profile_store.h"
#include "ui/input.h"
#include "ui/ui.h"

namespace launcher {

inline constexpr float kPlayBarHeight = 58;
inline constexpr float kSidebarWidth = 112;

enum class Page : std::uint8_t { news = 0, log = 1, profiles = 2, skin = 3 };

// The open drop-down list of the play bar or the profile editor.
enum class DropDownKind : std::uint8_t { closed = 0, profiles = 1, version = 2, launcher = 3 };

// The account as the play bar shows it.
enum class SignInState : std::uint8_t { signedOut = 0, saved = 1, signedIn = 2, savedOffline = 3 };

// The page area to the right of the sidebar and above the play bar.
inline Rect contentRect(const Ui& ui) {
    return {kSidebarWidth, 0, ui.width - kSidebarWidth, ui.height - kPlayBarHeight};
}

// The frame's input with the pointer outside the window and no presses, wheel, text or keys
// (mouseDown, clicks and shift stay): what everything under a modal overlay sees.
InputState blankInput(const InputState& input);

// The profile editor's working copy: the profile as edited and its resolution as typed (digits
// only). Owned by the application; the editor's fields edit it in place.
struct ProfileForm {
    int editingIndex = 0;  // -1: a new profile
    Profile profile;
    std::string widthText;
    std::string heightText;
};

// Everything the player asked for in one frame. Empty fields: nothing asked.
struct ScreenRequests {
    std::optional<Page> showPage;
    // Open the profile editor on this profile index, or on a new profile for -1.
    std::optional<int> editProfile;
    // Open a drop-down list under (or, for profiles, above) `listAnchor`, or close the open one.
    std::optional<DropDownKind> openList;
    Rect listAnchor;
    bool closeList = false;
    // The value picked in the open list.
    std::optional<std::string> pickedValue;

    bool play = false;
    bool cancelDownload = false;
    bool logout = false;

    bool saveProfile = false;
    bool cancelEdit = false;
    bool deleteProfile = false;

    bool openSignIn = false;    // show the sign-in screen
    bool closeSignIn = false;   // leave it (Cancel or Escape while nothing waits)
    bool startSignIn = false;   // start the browser sign-in, or open its page again
    bool cancelSignIn = false;  // stop the waiting sign-in
    bool playOffline = false;   // play the installed version the sign-in screen names
    std::optional<std::string> openAddress;
};

// --- The sidebar ---
struct SidebarView {
    Page page = Page::news;
    bool crashBadge = false;  // the Log entry shows "!"
};
void drawSidebar(Ui& ui, const SidebarView& view, ScreenRequests& requests);

// A page whose screen is not built yet: its area with its title.
void drawPageTitle(Ui& ui, const Rect& page, const char* title);

// --- The play bar ---
struct PlayBarView {
    std::string profileName;
    bool idle = true;     // no launch under way: the profile controls work
    bool busy = false;    // Play cannot be pressed
    bool forPlayer = false;  // the player's download runs: the button shows its progress
    float progress = 1;      // 0..1 of the player's download
    bool cancellable = false;  // a press cancels the player's download
    bool enterPlays = false;   // Enter presses Play in this frame
    bool profileListOpen = false;
    std::string label;
    std::string status;
    bool statusIsError = false;
    SignInState account = SignInState::signedOut;
    std::string accountName;
};
void drawPlayBar(Ui& ui, const PlayBarView& view, ScreenRequests& requests);

// --- The profile editor ---
struct ProfileEditorView {
    ProfileForm* form = nullptr;  // edited in place
    const ProfileStore* profiles = nullptr;  // for the name check
    std::string versionLabel;
    std::string dataDirText;  // the game directory's placeholder
    bool canDelete = false;
    bool listOpen = false;     // a drop-down list or the sign-in screen is over the form
    bool tabPressed = false;
};
// Reads the form's resolution texts back to digits only.
void drawProfileEditor(Ui& ui, const Rect& page, const ProfileEditorView& view,
                       ScreenRequests& requests);

// --- The drop-down list ---
struct DropDownItem {
    std::string label;
    std::string value;
};
struct DropDownView {
    std::vector<DropDownItem> items;
    std::string current;  // the value marked as the current setting
    Rect anchor;
    bool above = false;  // opens above the anchor (the play bar's profile list)
};
void drawDropDown(Ui& ui, const DropDownView& view, ScreenRequests& requests);

// --- The sign-in screen ---
struct SignInView {
    std::string siteAddress;  // the web site's address, e.g. "https://brickwald.example"
    bool waiting = false;     // a browser sign-in was started and has not finished
    double waitingSeconds = 0;
    std::string message;
    std::uint32_t messageColour = 0;
    bool offline = false;
    std::string offlineVersion;  // the installed version "Play offline" starts; empty: none
    bool enterPressed = false;
};
void drawSignInScreen(Ui& ui, const SignInView& view, ScreenRequests& requests);

}  // namespace launcher
