// The screens of the main window. Each is a function that draws what it is given in this frame
// and returns what the player asked for (a press of Play, Save, a page to show, ...). The
// application applies those requests in one place after the frame's screens have been drawn, as
// the caller of an immediate-mode widget acts on a widget that returned true. A view holds the
// application's state as values or as pointers to const: what a page keeps from frame to frame
// (the profile editor's form, where the news and log pages stand) comes back as a request with
// its new value, and the log page's wrapped lines are a memo the application refreshes before
// the page draws. What a screen does change is the frame's drawing: the Ui, and the backdrop's
// pictures, which the news page makes textures as it shows them. Layout is in GUI units.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "account/account_client.h"
#include "base/log.h"
#include "news/news.h"
#include "profiles/profile_store.h"
#include "ui/backgrounds.h"
#include "ui/input.h"
#include "ui/ui.h"
#include "ui/widgets.h"

namespace launcher {

inline constexpr float kPlayBarHeight = 58;
inline constexpr float kSidebarWidth = 112;

enum class Page : std::uint8_t { news = 0, log = 1, profiles = 2, skin = 3 };

// The open drop-down list of the play bar or the profile editor.
enum class DropDownKind : std::uint8_t { closed = 0, profiles = 1, version = 2, launcher = 3 };

// The account as the play bar shows it.
enum class SignInPhase : std::uint8_t { signedOut = 0, saved = 1, signedIn = 2, savedOffline = 3 };

// How a status line reads; the screens give each tone its colour.
enum class Tone : std::uint8_t { plain = 0, muted = 1, success = 2, notice = 3, error = 4 };
struct StatusLine {
    std::string text;  // empty: nothing to say
    Tone tone = Tone::plain;
    bool operator==(const StatusLine&) const = default;
};
// The palette's colour for a tone: body text, muted, success, highlight, error.
std::uint32_t toneColour(Tone tone);

// The page area to the right of the sidebar and above the play bar.
inline Rect contentRect(const Ui& ui) {
    return {kSidebarWidth, 0, ui.width - kSidebarWidth, ui.height - kPlayBarHeight};
}

// The frame's input with the pointer outside the window and no presses, wheel, text or keys
// (mouseDown, clicks and shift stay): what everything under a modal overlay sees.
InputState blankInput(const InputState& input);

// The profile editor's working copy: the profile as edited and its resolution as typed (digits
// only). Owned by the application; the editor's fields edit a copy of it, which comes back as
// ScreenRequests::editedForm.
struct ProfileForm {
    int editingIndex = 0;  // -1: a new profile
    Profile profile;
    std::string widthText;
    std::string heightText;
    bool operator==(const ProfileForm&) const = default;
};

// Everything the player asked for in one frame. Empty fields: nothing asked.
struct ScreenRequests {
    // Escape: closes the open list, else the sign-in screen, else the profile editor or the skin
    // page.
    bool escape = false;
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
    bool pauseDownload = false;
    bool logout = false;

    // The profile editor's form as this frame's typing and clicks left it, when they changed it.
    // The application takes its profile and texts (the form stays on the profile it was opened
    // on), before any other request: a name typed and saved in one frame is saved as typed.
    std::optional<ProfileForm> editedForm;
    bool saveProfile = false;
    bool cancelEdit = false;
    bool deleteProfile = false;
    std::optional<std::string> verifyFiles;    // check this installed version's files
    std::optional<std::string> repairVersion;  // install this version again over its folder

    bool openSignIn = false;    // show the sign-in screen
    bool closeSignIn = false;   // leave it (Cancel or Escape while nothing waits)
    bool startSignIn = false;   // start the browser sign-in, or open its page again
    bool cancelSignIn = false;  // stop the waiting sign-in
    bool playOffline = false;   // play the installed version the sign-in screen names
    std::optional<std::string> openAddress;

    bool restart = false;           // restart into the launcher the self-update put in place
    bool copyLog = false;           // the whole log to the clipboard
    bool openFolder = false;        // the data folder in the system's file manager
    bool copyCrashReport = false;   // the crash report to the clipboard
    bool dismissCrash = false;      // the crash panel goes away
    std::optional<bool> followLog;  // the log view keeps to the end of the log, or stops
    // Where the news or the log page stands after this frame's wheel, keys and glide, when it
    // moved.
    std::optional<ScrollState> newsScroll;
    std::optional<ScrollState> logScroll;

    std::optional<bool> skinSlim;  // the other arm model was chosen on the skin page
    bool chooseSkinFile = false;   // open the file dialog for a skin
    // A file dropped on the window or picked in the file dialog: checked, then uploaded.
    std::optional<std::string> skinFile;
    bool resetSkin = false;               // back to the default skin
    std::optional<std::string> wearCape;  // the cape to wear next (empty: none)
};

// --- The launcher's own update: the news page's card and the sidebar's Restart button ---
// What the card shows; the application maps the self-update's state onto it.
enum class UpdateCardKind : std::uint8_t {
    none = 0,      // no card
    installing,    // the new launcher is being downloaded and put in place
    ready,         // it is in place: a restart starts it
    failed,        // the last install failed
    cannotUpdate,  // a newer launcher is out, but this copy can't replace itself
    updated        // this launcher was updated at start (`version` is what it became)
};
struct UpdateCardView {
    UpdateCardKind kind = UpdateCardKind::none;
    std::string version;     // the new launcher's version, or the version updated to at start
    std::string reason;      // why the install failed or can't happen
    std::string ownVersion;  // this launcher's version
    bool hasProgress = false;
    std::int64_t done = 0;       // bytes of the download so far
    std::int64_t total = 0;      // bytes of the whole download
    bool checking = false;       // the download is done: it is being checked and put in place
    bool idle = true;            // a restart would interrupt nothing
    std::string webSiteName;     // as named in messages
    std::string webSiteAddress;  // without a trailing "/"
    bool operator==(const UpdateCardView&) const = default;
};
// The card at (x, y) of width w; returns its height in units, 0 when there is no card. With
// draw false it only measures.
float drawUpdateCard(Ui& ui, float x, float y, float w, bool draw, const UpdateCardView& view,
                     ScreenRequests& requests);
// The sidebar's "Restart" button while a new launcher is ready.
void drawRestartButton(Ui& ui, const UpdateCardView& view, ScreenRequests& requests);

// --- The news page ---
struct NewsPageView {
    const std::vector<NewsItem>* items = nullptr;
    ScrollState scroll;                  // where the page stands; a move is a request
    Backgrounds* backgrounds = nullptr;  // its pictures are made textures while drawn
    UpdateCardView update;
    bool friendsNotice = false;  // the game turned friends off until a birth date is given
    bool online = true;
    bool showLogo = true;  // not while the sign-in screen is over the page
};
void drawNewsPage(Ui& ui, const Rect& page, const NewsPageView& view, ScreenRequests& requests);
// The notice that friends are off; returns its height, 0 when not shown. With draw false it
// only measures.
float friendsNotice(Ui& ui, float x, float y, float w, bool draw, const NewsPageView& view,
                    ScreenRequests& requests);

// --- The log page ---
// The log wrapped into display lines for one width, rebuilt only when the log changed (its
// generation) or the width did. Owned by the application, which refreshes it with
// refreshLogLines before the log page draws it.
struct LogLinesCache {
    struct Line {
        std::uint32_t colour = 0;
        std::string text;
    };
    std::vector<Line> lines;
    std::uint64_t generation = 0;
    float width = -1;            // units at the text's scale; -1: never built
    std::uint64_t rebuilds = 0;  // how often it was rebuilt (for measurements)
};
// Brings `cache` to the log wrapped for a log page at `page` in this frame's GUI scale; a no-op
// when neither the log nor the width changed. The generation is taken with the log's snapshot,
// so lines added while it runs make the next call rebuild again.
void refreshLogLines(Ui& ui, const Rect& page, const LauncherLog& log, LogLinesCache& cache);
struct LogPageView {
    const LogLinesCache* lines = nullptr;  // refreshed for this page (refreshLogLines)
    ScrollState scroll;                    // where the page stands; a move is a request
    bool followLog = true;
    bool crashed = false;  // the game crashed and the panel was not dismissed
    std::int32_t exitCode = 0;
    std::string lastLines;  // the last lines the game wrote, each followed by "\n"
};
void drawLogPage(Ui& ui, const Rect& page, const LogPageView& view, ScreenRequests& requests);
// The text "Copy crash report" puts on the clipboard: a line naming the version, the exit code
// and this build's platform, an empty line, then the whole log.
std::string crashReportText(const std::string& version, std::int32_t exitCode,
                            const std::string& logText);

// --- The sidebar ---
struct SidebarView {
    Page page = Page::news;
    bool crashBadge = false;  // the Log entry shows "!"
    UpdateCardView update;    // a ready update adds the "Restart" button
};
void drawSidebar(Ui& ui, const SidebarView& view, ScreenRequests& requests);

// --- The play bar ---
struct PlayBarView {
    std::string profileName;
    bool idle = true;        // no launch under way: the profile controls work
    bool busy = false;       // Play cannot be pressed
    bool forPlayer = false;  // the player's download runs: the button shows its progress
    float progress = 1;      // 0..1 of the player's download
    // A press cancels the player's download; the Pause button beside Play pauses it.
    bool cancellable = false;
    bool enterPlays = false;  // Enter presses Play in this frame
    bool profileListOpen = false;
    std::string label;
    StatusLine status;  // wrapped onto two lines when long; shortened beyond that
    SignInPhase account = SignInPhase::signedOut;
    std::string accountName;
    // Seconds the pads' help still shows in place of the status line (0: not shown). It shows
    // the first time a pad is used.
    double padHelpSeconds = 0;
};
// The play bar. A pad's Start presses Play as Enter does.
void drawPlayBar(Ui& ui, const PlayBarView& view, ScreenRequests& requests);

// --- The profile editor ---
struct ProfileEditorView {
    const ProfileForm* form = nullptr;       // an edit comes back as ScreenRequests::editedForm
    const ProfileStore* profiles = nullptr;  // for the name check
    std::string versionLabel;
    std::string dataDirText;  // the game directory's placeholder
    bool canDelete = false;
    bool listOpen = false;  // a drop-down list or the sign-in screen is over the form
    // "Verify files" of the installed version the profile plays (empty: none installed), and
    // "Repair" after a check found damage.
    std::string installedVersion;
    bool verifyBusy = false;
    bool canRepair = false;
    StatusLine verifyStatus;
};
// The form's fields; an edit comes back whole, its resolution texts keeping digits only.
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

// --- The skin page ---
struct SkinPageView {
    bool signedIn = false;    // signed in (the controls are shown)
    bool refreshing = false;  // a saved login is being refreshed: "Log in" waits
    bool online = true;
    bool busy = false;              // an upload, reset or cape change runs
    bool skinKnown = false;         // the account's skin has been read
    bool ownSkin = false;           // the account wears a skin of its own
    bool pageSlim = false;          // the arm model chosen on the page
    const Texture* skin = nullptr;  // the 64x64 preview, or null while there is none
    bool previewSlim = false;
    const Texture* cape = nullptr;  // the cropped cape, frames stacked; null for none
    int capeFrames = 0;
    std::uint64_t millis = 0;  // milliseconds since start: the cape's animation frame
    const std::vector<CapeInfo>* capes = nullptr;
    std::string wornCapeId;
    StatusLine status;  // empty: the page's own hint
};
void drawSkinPage(Ui& ui, const Rect& page, const SkinPageView& view, ScreenRequests& requests);

// --- The sign-in screen ---
struct SignInView {
    std::string siteAddress;  // the web site's address, e.g. "https://brickwald.example"
    bool waiting = false;     // a browser sign-in was started and has not finished
    double waitingSeconds = 0;
    StatusLine message;
    bool offline = false;
    std::string offlineVersion;  // the installed version "Play offline" starts; empty: none
    bool enterPressed = false;
};
void drawSignInScreen(Ui& ui, const SignInView& view, ScreenRequests& requests);

}  // namespace launcher
