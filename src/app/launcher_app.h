// LauncherApp: the one application object.
//
// One UI thread owns it and is the only thread that reads or writes its state. Slow work runs as
// jobs on the three workers; a job captures copies of what it needs and returns a completion
// that a later frame runs here. LauncherApp owns the flows, runs the frame and applies the
// screens' requests. A flow keeps its state private and changes it only through its operations,
// in its own file; the screens and tests read its view():
//   play_flow.cpp          manifests, installed versions, installs and the game (`PlayFlow play`)
//   self_update.cpp        the launcher's own update (`SelfUpdate selfUpdate`)
//   file_verification.cpp  "Verify files" and "Repair" (`FileVerification verify`)
//   skin_page.cpp          the skin page (`SkinPage skin`)
//   sign_in_session.cpp    the login and the sign-in screen (`SignInSession signIn`)
//   connectivity.h         whether the account service answers (`Connectivity connectivity`)
// The application's files post the flows' jobs and run their completions:
//   startup.cpp        start-up steps, the window, the first state, shutdown (`StartupStatus`)
//   frame.cpp          the frame loop and events (`FramePacing pacing`)
//   app_screens.cpp    what the screens are shown and the one place their requests are applied
//                      (`Navigation nav`, `ProfileForm editor`, `LogLinesCache logLines`)
//   app_news.cpp       the news (`NewsState news`)
//   app_manifests.cpp, app_install.cpp, app_launch.cpp: Play's jobs (the manifests, the Play
//   decision, the installs, the game's start and watch; the flow is play_flow.cpp,
//   `PlayFlow play`)
//   app_self_update.cpp, app_verify.cpp, app_skin.cpp, app_sign_in.cpp: the other flows' jobs
//
// Headless mode (no window and no renderer) runs every frame's logic and skips the drawing, so
// tests can drive the whole application without a display.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "account/account_box.h"
#include "account/account_client.h"
#include "account/game_manifest.h"
#include "account/skin.h"
#include "app/connectivity.h"
#include "app/file_verification.h"
#include "app/play_flow.h"
#include "app/self_update.h"
#include "app/sign_in_session.h"
#include "app/skin_page.h"
#include "base/log.h"
#include "base/options.h"
#include "base/task_worker.h"
#include "launch/game_launch.h"
#include "launch/launch_prep.h"
#include "news/news.h"
#include "platform/window_cover.h"
#include "profiles/profile_store.h"
#include "release/install_task.h"
#include "release/manifests.h"
#include "screens/screens.h"
#include "ui/backgrounds.h"
#include "ui/input.h"
#include "ui/ui.h"

struct SDL_Window;
union SDL_Event;

namespace launcher {

namespace platform {
class SingleInstance;
class FileDialog;
}  // namespace platform

class Http;
struct Gfx;

// The longest frame time the timers see.
inline constexpr float kMaxFrameSeconds = 0.1f;

// The GUI scale a frame asks the UI for: the --gui value when above 0, otherwise the smaller of
// height / 300 and width / 480 (pixels, integer division), and 1 when that is below 2. The UI
// caps the request to what the window allows.
int requestedGuiScale(int guiOption, int widthPx, int heightPx);

// How start-up went. `ok` false: the run ends with `exitCode` (2: the account server's address
// was refused; 1: the window could not be opened), and `message` says why (also logged).
struct StartupStatus {
    bool ok = true;
    int exitCode = 0;
    std::string message;
};

// Which page shows and which list is open. Written by app_screens.cpp (and the first state).
struct Navigation {
    Page page = Page::news;
    bool followLog = true;  // the log page keeps to the end of the log
    DropDownKind dropDown = DropDownKind::closed;
    Rect dropDownAnchor;
    ScrollState newsScroll;
    ScrollState logScroll;
};

// The news: the service's items and the list the news page shows. Written by app_news.cpp.
struct NewsState {
    std::vector<NewsItem> serverNews;
    std::vector<NewsItem> items;
};

// What the window shows that can change without an event or a job's completion (a watched
// game, a download's progress, lines added to the log): a frame is drawn when it differs from
// the last drawn one.
struct WatchedView {
    std::string playLabel;
    std::string playStatus;
    UpdateCardView update;
    std::uint64_t logGeneration = 0;  // while the log page shows
    bool crashed = false;
    bool online = true;
    bool operator==(const WatchedView&) const = default;
};

// When frames are drawn. Written by frame.cpp.
struct FramePacing {
    // Draw only when something visible changed. runLoop turns it on; frames run one by one
    // (tests, tools) draw every time.
    bool onDemand = false;
    bool redraw = true;  // an event or a change of state asks for the next frame
    // The frame being drawn took input: what the player asked for is applied after the screens
    // are drawn, so the next frame is drawn too.
    bool input = false;
    double nextStepAt = 0;  // `elapsed` of the next visible step of the slideshow or a timer
    // The backdrop moves only at the slideshow's steps and when a frame is asked for: a frame
    // drawn for the UI alone (the logo's sweep, an animation) shows the backdrop of `elapsed` =
    // backdropTime, as the frame before it did, so that only what the UI changed is drawn again.
    double backdropTime = 0;
    double nextBackdropAt = 0;   // `elapsed` of the slideshow's next step
    float sinceDraw = 0;         // frame time since the last drawn frame: the UI's dt
    WatchedView shown;           // as last drawn
    bool drewLastFrame = false;  // whether the last frame was drawn
    std::uint64_t framesDrawn = 0;
    // Tests: the next drawn frame's pixels are copied here before it is shown.
    bool captureNext = false;
    Image captured;
};

class LauncherApp {
public:
    // Settles the paths and makes the workers (their threads start with their first jobs);
    // touches no file and no network.
    explicit LauncherApp(LauncherOptions options, bool headless = false);
    // Cancels a sign-in, releases the renderer, destroys the window, shuts SDL down, then stops
    // the workers signIn, installs, general (each after its running job returns).
    ~LauncherApp();
    LauncherApp(const LauncherApp&) = delete;
    LauncherApp& operator=(const LauncherApp&) = delete;

    // --- Start-up and shutdown (startup.cpp) ---
    // The whole start-up after the single-instance check: the log, the services, the launcher's
    // own update state, the window (unless headless) and the first state.
    StartupStatus start();
    // Makes the data folder private when it is the launcher's and checks that it is the player's
    // alone; then opens launcher_log.txt for a new run and logs the version and the data folder.
    // A folder others could change is not used at all (dataFolderUsable), and the run is offline.
    void openLauncherLog();
    // Refuses an unsafe account server address (logged; false), else loads the trusted keys and
    // creates the HTTP and account service clients (without asking whether the HTTP client works).
    // `client`: the HTTP client to use instead of the system's (tests: one that cannot start).
    bool setUpServices(std::unique_ptr<Http> client = nullptr);
    // Starts SDL, the window and the renderer, loads the art. False (logged) on failure. Not
    // called in headless mode.
    bool openWindow();
    // What the window needs but its first frame does not, done once that frame is shown: the
    // watch on its being covered, the game controller subsystem and the window's icon.
    void finishWindowStart();
    // Profiles, installed versions, saved login and news; then, unless offline, the first jobs:
    // whether the HTTP client works (an unusable one makes the run offline), then the exchanges.
    void prepareFirstState();
    // Cancels the player's download and saves the profiles. Returns the process exit code.
    int shutDown();
    // Saves the profiles into the data folder (not when it is not usable).
    void storeProfiles();
    // Adopts the single-instance guard so that frames answer show requests.
    void adoptInstanceGuard(std::unique_ptr<platform::SingleInstance> guard);

    // --- Frame loop (frame.cpp) ---
    // Runs frames until quitRequested.
    void runLoop();
    // One frame; dt in seconds (capped at kMaxFrameSeconds).
    void frame(float dt);
    // The loop's input step before a frame: waits up to `waitMs` (0: not at all) for an event,
    // then takes it and the events queued behind it that belong to this frame.
    void takeInput(int waitMs);
    void handleEvent(const SDL_Event& event);
    // Closing the window: cancels the player's download; quits, or while the game runs hides
    // the window and quits when the game ends.
    void requestClose();
    // When frames are drawn, and what was drawn last (read by tests and measurements).
    const FramePacing& framePacing() const { return pacing; }
    // Draws only the frames where something visible changed (runLoop turns it on), or every
    // frame.
    void drawOnDemand(bool onDemand) { pacing.onDemand = onDemand; }
    // The next frame is drawn, as after an event.
    void requestFrame() { pacing.redraw = true; }
    // Tests: the next drawn frame's pixels are kept before it is shown; takeCapturedFrame hands
    // them over (empty when no frame was drawn since).
    void captureNextFrame() { pacing.captureNext = true; }
    Image takeCapturedFrame() { return std::exchange(pacing.captured, Image{}); }
    // Seconds of frame time since the loop began. Tests set them to see the window at a chosen
    // time; the timers keep the times they are due at.
    double elapsedSeconds() const { return elapsed; }
    void setElapsedSeconds(double seconds) { elapsed = seconds; }

    // --- Screens (app_screens.cpp) ---
    // The whole window, once per frame between Ui::beginFrame and Ui::endFrame: the screens
    // drawn from the state, then their requests applied.
    void drawMainWindow();
    // Applies what the player asked for in this frame.
    void applyRequests(const ScreenRequests& requests);
    // What the play bar and the sign-in screen are shown in this frame.
    PlayBarView playBarView();
    SignInView signInView();
    // Whether `resolution`'s release is the player's paused download.
    bool pausedFor(const Resolution& resolution) const;
    // The play button's label and the status line under it.
    std::string playLabel();
    std::string playStatus();
    // The name shown for a profile's version setting.
    std::string versionLabel(const std::string& setting) const;
    // Fills the profile editor for profile `index`, or for a new profile when index is -1.
    void openProfileEditor(int index);
    // Shows a page (the log page following its end again).
    void showPage(Page page);
    // The profile editor's form, and the log page's wrapped lines as last refreshed.
    const ProfileForm& profileForm() const { return editor; }
    const LogLinesCache& logLinesCache() const { return logLines; }
    // Makes `name` the selected profile, as picking it from the play bar's list does.
    void selectProfile(const std::string& name);
    // Saves the editor's profile (it must pass the name check) and selects it.
    void saveEditedProfile();
    void deleteEditedProfile();
    void pickFromList(const std::string& value);
    // The update card and the Restart button as the self-update's state has them now.
    UpdateCardView updateCardView() const;
    // A restart would interrupt nothing: no install for the player, no game, nothing queued on
    // the installs worker, no sign-in screen, profile editor or profile list, no crash report
    // waiting.
    bool isLauncherIdle() const;
    // Puts text on the system clipboard; a failure is logged.
    void copyToClipboard(const std::string& text);

    // --- Manifests and Play (app_manifests.cpp) ---
    void fetchManifests(bool background);
    void handleManifestResult(const ManifestResult& result);
    void scanInstalledVersions();
    // The selected profile resolved with the manifests when they may be used.
    Resolution resolveSelected();
    void playSelected();
    bool isOnline() const { return connectivity.online(); }
    // Somebody is signed in: the shared account record is not empty.
    bool isSignedIn() const;
    // Each frame unless offline: the periodic refresh and the background download.
    void updateInBackground(float dt);

    // --- Installs (app_install.cpp) ---
    void install(const Release& release, bool background);
    void handleInstallResult(const InstallResult& result);
    // Removes partial downloads of build files no release in the manifests needs any more.
    void removeUnneededDownloads();
    void removeUnneededVersions();
    // The player's click on the download: raises its cancel flag.
    void cancelPlayerDownload();
    // Once the manifests are in: a download of the selected profile's release that the player
    // paused in an earlier run is paused still (the play bar offers Resume).
    void notePausedDownload();

    // --- Verify and repair of installed versions (app_verify.cpp) ---
    // The installed version the profile editor's profile plays; empty when none is installed.
    std::string editedInstalledVersion() const;
    // Checks the files of an installed version against its list, on the installs worker; the
    // outcome goes to the log and the editor's status line.
    void verifyVersion(const std::string& version);
    // Installs the version again over the damaged one, through the normal verified install.
    void repairVersion(const std::string& version);

    // --- Game launch (app_launch.cpp) ---
    void launch(const std::string& version);
    // The certificate job's completion: logs its findings and starts the game, offline or not,
    // or sends the player back to the sign-in screen with Play resuming after it.
    void finishLaunchPrep(const LaunchPrep& prep);
    void startGame(const std::string& version, const std::string& certificate,
                   const std::string& socialToken);
    void watchGame();

    // --- Skin page (app_skin.cpp) ---
    // Reads the account's skin and capes (not while offline).
    void fetchSkin();
    // At most one of these runs at a time; a request while one runs is ignored.
    void uploadSkin(const std::string& png, bool slim);
    void resetSkin();
    void wearCape(const std::string& capeId);
    // A file picked in the file dialog or dropped on the window: checked, then uploaded.
    void chooseSkinFile(const std::string& path);
    // Choosing the other arm model on the page (uploads the shown skin with it when online).
    void changeArmModel(bool slim);
    // What the skin page is shown in this frame.
    SkinPageView skinPageView() const;
    // Opens the system's file dialog for a skin; its answer is taken by takeFileDialogAnswer.
    void openSkinFileDialog();
    // Each frame: a closed file dialog's path arrives as a request, its failure goes to the page.
    void takeFileDialogAnswer();
    // A failed skin change: on the page, and a refused login or an unreachable server noted.
    void skinPageError(const ApiError& error);

    // --- News (app_news.cpp) ---
    void fetchNews();
    // The news job's answer: the service's items, and the page's list made again with them.
    void newsFetched(std::vector<NewsItem> items);
    void rebuildNews();
    const NewsState& newsState() const { return news; }

    // --- Browser sign-in and sign-out (app_sign_in.cpp; the state is sign_in_session.cpp) ---
    // Starts a sign-in in the browser, or opens the page of the one already waiting.
    void startBrowserLogin();
    // The sign-in job's completion: the outcome shown, and after a sign-in the skin, the
    // manifests and the Play that waited for it.
    void finishBrowserLogin(const CancelFlag& stop, const BrowserSignInOutcome& outcome);
    // Opens the waiting sign-in's address in the browser (never on a command line), and deletes
    // the page an earlier opening left.
    void openSignInPage();
    // Forgets the login here and on disk at once, and tells the service in the background when
    // online.
    void logout();
    // Start-up: the saved login into the account box, its name shown, the state saved.
    void loadSavedLogin();
    // Refreshes the saved login on the general worker; the answer decides signed in, offline
    // or signed out.
    void refreshAccount();
    // The account server's address (the built-in one when there is no client).
    std::string accountBase() const;

    // --- The launcher's own update (app_self_update.cpp; the flow is self_update.cpp) ---
    // Posts the update query (only online, in Idle, Failed or CannotUpdate).
    void checkSelfUpdate();
    // Posts the job that downloads `release` and swaps it for the running program.
    void installSelf(const Release& release);
    // Each frame: the flow's timers and restart, and the check they make due.
    void updateSelfInFrame(float dt);
    // Starts the new launcher with the same arguments; false (logged) when it could not start.
    bool restartLauncher();

    // Options and paths.
    LauncherOptions options;
    std::filesystem::path dataDir;
    std::filesystem::path versionsDir;
    std::filesystem::path accountFile;
    std::filesystem::path profilesFile;
    // False when another user could change what the data folder holds: nothing is read from it or
    // written to it in this run (no log file, profiles, login or game versions), and it is offline.
    bool dataFolderUsable = true;
    const bool headless;

    bool quitRequested = false;
    // Headless runs of the program: close as the window would after this many seconds (0: never).
    double quitAfterSeconds = 0;
    bool closeRequestedByTimer = false;
    LauncherLog log;

    // Window and drawing; all empty in headless mode.
    SDL_Window* window = nullptr;
    WindowCover windowCover;  // whether other windows hide all of it
    std::unique_ptr<Gfx> gfx;
    Ui ui;
    InputState input;
    AppKeys appKeys;
    // The pads' help in the play bar: shown the first time in a run a pad is used, until
    // padHelpUntil (`elapsed` seconds).
    bool padHelpShown = false;
    double padHelpUntil = 0;
    Backgrounds backgrounds;
    // What came between frames (a file dropped on the window, the file dialog's answer), applied
    // with the next frame as the screens' requests are.
    ScreenRequests arrived;
    bool sdlStarted = false;

    // Network.
    std::vector<TrustedKey> trustedKeys;
    std::unique_ptr<Http> http;
    std::unique_ptr<AccountClient> accountClient;
    std::shared_ptr<AccountBox> accountBox;
    Connectivity connectivity;

    ProfileStore profiles;
    PlayFlow play{log};
    SignInSession signIn{log};
    Navigation nav;
    SkinPage skin{log};
    std::shared_ptr<platform::FileDialog> fileDialog;  // the skin file dialog, if open
    SelfUpdate selfUpdate;
    FileVerification verify{log};

    std::unique_ptr<platform::SingleInstance> instanceGuard;

    // Declared after everything the jobs borrow (http, accountClient): constructed after them,
    // and stopped explicitly in the destructor before those go. The private state below goes
    // first, once they are stopped (a completion runs only in a frame).
    AppWorkers workers;

private:
    // Written only by the application's own files, read through the accessors above.
    double elapsed = 0;  // seconds of frame time since the loop began
    FramePacing pacing;
    LogLinesCache logLines;  // the log page's wrapped lines
    ProfileForm editor;
    NewsState news;

    // Takes the events queued for this frame (see frame.cpp).
    void takeEventsForThisFrame();
    // Whether this frame draws, and how long the loop may wait for an event before the next.
    bool drawDue();
    int idleWaitMs();
    // Minimised, hidden or wholly covered by other windows: a frame drawn would show nothing.
    bool windowUnseen() const;
    void showWindow();
    void hideWindow();
};

}  // namespace launcher
