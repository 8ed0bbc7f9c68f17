// What the screens are shown, and the one place where what the player asked for is applied.
// Every frame: the backdrop, Escape, the modal gate, the page, the sidebar, the play bar, the
// open drop-down and the sign-in overlay are drawn in that order from the application's state;
// their requests are gathered and applied after the last of them.
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "account/sign_in.h"
#include "app/launcher_app.h"
#include "base/files.h"
#include "base/text.h"
#include "settings/build_settings.h"
#include "ui/palette.h"
#include "ui/widgets.h"

namespace launcher {

namespace {

// Empty text gives 0, because atoi finds no digits, and a number above kMaxProfileSide is lowered
// to it. saveEditedProfile takes 0 as "no size set".
std::int32_t parseSide(const std::string& digits) {
    // Digits only by now; more than five of them cannot be typed, so atoi cannot overflow.
    return std::clamp(std::atoi(digits.c_str()), 0, kMaxProfileSide);
}

// The address that opens a folder in the file manager: "file:///" and the path, whose own
// leading "/" (a Linux path) is not doubled.
std::string folderAddress(const std::filesystem::path& folder) {
    std::string text = toUtf8(folder);
    const std::size_t start = text.find_first_not_of('/');
    return "file:///" + (start == std::string::npos ? std::string() : text.substr(start));
}

}  // namespace

// The manifest's first release names the newest version. Without one, the installed versions are
// searched, and if that fails too the label carries no number.
std::string LauncherApp::versionLabel(const std::string& setting) const {
    if (setting == kLatestRelease) {
        std::string newest;
        const PlayView& view = play.view();
        if (view.releaseManifest && !view.releaseManifest->releases.empty()) {
            newest = view.releaseManifest->releases.front().version;
        }
        if (newest.empty()) {
            for (const InstalledVersion& v : view.installed) {
                // The search stops at the first installed version of the release channel, so the
                // label names the newest one only while view.installed lists newer versions first.
                if (v.channel == "release") {
                    newest = v.version;
                    break;
                }
            }
        }
        return newest.empty() ? "Latest release" : "Latest release (" + newest + ")";
    }
    if (setting == kLatestSnapshot) return "Latest snapshot";
    return "Brickwald " + setting;
}

// A paused download counts only if the selection still needs a download and is for the same
// version. Selecting another version therefore shows Install or Update, not Resume.
bool LauncherApp::pausedFor(const Resolution& resolution) const {
    const std::optional<PausedDownload>& paused = play.view().paused;
    return resolution.release != nullptr && paused && paused->version == resolution.version;
}

// The game's phase decides first; the selected version is resolved only when the launcher is idle.
// playStatus follows the same order, so the button and the line beside it agree.
std::string LauncherApp::playLabel() {
    const InstallProgress* progress = play.view().foregroundInstall.get();
    switch (play.view().game.phase) {
        case LaunchPhase::waiting: {
            if (progress == nullptr) return "Downloading";
            const InstallPhase phase = progress->phase.load();
            if (phase == InstallPhase::verifying) return "Verifying...";
            if (phase == InstallPhase::unpacking) return "Unpacking...";
            // The total can still be 0 before the size is known, so at least 1 is used to avoid
            // dividing by zero. With 37 of 150 bytes done, 3700 / 150 gives "24%", rounded down.
            const std::int64_t total = std::max<std::int64_t>(progress->total.load(), 1);
            return "Downloading " + std::to_string(progress->done.load() * 100 / total) + "%";
        }
        case LaunchPhase::preparing:
            return "Starting...";
        case LaunchPhase::running:
            return "Playing";
        case LaunchPhase::idle:
            break;
    }
    const Resolution resolution = resolveSelected();
    if (resolution.release != nullptr) {
        if (pausedFor(resolution)) return "Resume";
        return resolution.hasFallback ? "Update" : "Install";
    }
    return "Play";
}

// The first matching case wins: the game's phase, a status left by the last attempt, pending
// manifests, a background install, and last what the selected version would need.
std::string LauncherApp::playStatus() {
    const PlayView& view = play.view();
    const LaunchState& game = view.game;
    const InstallProgress* progress = view.foregroundInstall.get();
    switch (game.phase) {
        case LaunchPhase::waiting:
            // A total of 0 means the player's own download has not reported a size yet. While the
            // self-update is installing, the wait is put down to that.
            if (selfUpdate.view().phase == SelfUpdatePhase::Installing && progress != nullptr &&
                progress->total.load() == 0) {
                return "Waiting for the launcher's own update to finish";
            }
            // Byte counts are shown only in the downloading phase; without progress, or while
            // verifying or unpacking, the general text is used.
            if (progress == nullptr || progress->phase.load() != InstallPhase::downloading) {
                return "Installing Brickwald " + game.version;
            }
            return "Downloading " + game.version + ": " +
                   sizeOfTotal(progress->done.load(), progress->total.load());
        case LaunchPhase::preparing:
            return "Getting your player certificate";
        case LaunchPhase::running:
            return "Playing Brickwald " + game.version;
        case LaunchPhase::idle:
            break;
    }
    // This text hides every later message until it is cleared, which selectProfile does through
    // play.clearStatus.
    if (!game.status.empty()) return game.status;
    if (view.pendingManifests > 0) return "Checking for updates...";
    if (view.backgroundInstall) {
        const InstallProgress& bg = *view.backgroundInstall;
        // A background download whose total is still 0 has no size to show, so it gets the same
        // text as the later phases.
        if (bg.phase.load() != InstallPhase::downloading || bg.total.load() == 0) {
            return "Installing Brickwald " + view.backgroundVersion;
        }
        return "Downloading Brickwald " + view.backgroundVersion + ": " +
               sizeOfTotal(bg.done.load(), bg.total.load());
    }
    const Resolution resolution = resolveSelected();
    // pausedFor returns true only when view.paused holds a value, so it can be read here without
    // another test.
    if (pausedFor(resolution)) {
        return "Paused: " + sizeOfTotal(view.paused->done, view.paused->total) + " downloaded";
    }
    if (resolution.release != nullptr) {
        return (resolution.hasFallback ? "Update to " : "Will download ") + resolution.version +
               " (" + formatSize(resolution.release->file.size) + ")";
    }
    // Here nothing has to be downloaded: a named version can be started, and an empty one means
    // the selection led to no version at all.
    if (!resolution.version.empty()) return "Ready to play Brickwald " + resolution.version;
    return isOnline() ? "No version available" : "Offline, and nothing is installed yet";
}

PlayBarView LauncherApp::playBarView() {
    const bool listOpen = nav.dropDown != DropDownKind::closed;
    PlayBarView bar;
    bar.profileName = profiles.currentProfile().name;
    const PlayView& view = play.view();
    bar.idle = view.game.phase == LaunchPhase::idle;
    // Busy is wider than not idle: outstanding manifests or a sign-in in the saved phase also make
    // the bar busy while no game is starting.
    bar.busy = !bar.idle || view.pendingManifests > 0 || signIn.view().phase == SignInPhase::saved;
    const InstallProgress* progress = view.foregroundInstall.get();
    // This includes the null test on progress, so the lines below may read through the pointer
    // once forPlayer is true.
    bar.forPlayer = view.game.phase == LaunchPhase::waiting && progress != nullptr;
    if (bar.forPlayer && progress->phase.load() == InstallPhase::downloading) {
        const std::int64_t total = progress->total.load();
        // With a total of 0 the fraction is left at its default instead of dividing by zero.
        if (total != 0) {
            bar.progress = static_cast<float>(static_cast<double>(progress->done.load()) /
                                              static_cast<double>(total));
        }
    }
    // Cancelling is offered only while bytes are being fetched, and no longer once the cancel flag
    // is set, so a second request cannot be made for the same download.
    bar.cancellable = bar.forPlayer && progress->phase.load() == InstallPhase::downloading &&
                      !progress->cancel.load();
    // Enter starts the game only when the profile form, the sign-in screen and an open list are
    // all out of the way.
    bar.enterPlays = (ui.input.keys & keyEnter) != 0 && nav.page != Page::profiles &&
                     !signIn.view().overlay && !listOpen;
    bar.profileListOpen = nav.dropDown == DropDownKind::profiles;
    bar.label = playLabel();
    // The error tone has the same condition under which playStatus returns game.status: idle with
    // a status text. Changing the order there means changing this test too.
    bar.status = {playStatus(), !view.game.status.empty() && bar.idle ? Tone::error : Tone::plain};
    bar.account = signIn.view().phase;
    bar.accountName = signIn.view().accountName;
    // The remaining time stops at 0 once elapsed has passed padHelpUntil, so the bar never gets a
    // negative number.
    bar.padHelpSeconds = std::max(0.0, padHelpUntil - elapsed);
    return bar;
}

SignInView LauncherApp::signInView() {
    SignInView view;
    view.siteAddress = webSiteBase(accountBase());
    view.waiting = signIn.view().waiting;
    // startedAt was taken from the same elapsed clock by startBrowserLogin, so the difference is
    // the waiting time in seconds.
    view.waitingSeconds = elapsed - signIn.view().startedAt;
    view.message = signIn.view().message;
    view.offline = !isOnline();
    // A version is offered for offline play only if the service is unreachable, no game is under
    // way and the selection is installed. applyRequests tests the phase and the installed version
    // again before launching.
    if (view.offline && play.view().game.phase == LaunchPhase::idle) {
        const Resolution resolution = resolveSelected();
        if (resolution.installed) view.offlineVersion = resolution.version;
    }
    view.enterPressed = (ui.input.keys & keyEnter) != 0;
    return view;
}

void LauncherApp::drawMainWindow() {
    ui.fillRect({0, 0, ui.width, ui.height}, colourBackground);
    drawBackdrop(ui, backgrounds, pacing.backdropTime);
    ScreenRequests requests;

    requests.escape = appKeys.escapePressed;
    // The flag is cleared as it is read, so one key press is acted on in one frame only.
    appKeys.escapePressed = false;

    const bool listOpen = nav.dropDown != DropDownKind::closed;
    const bool modal = signIn.view().overlay || listOpen;
    const InputState realInput = ui.input;
    // Behind an open list or the sign-in screen, the page, sidebar and play bar get blank input,
    // so a click meant for the layer on top does not reach them too. The real input is kept for
    // that layer.
    if (modal) ui.input = blankInput(realInput);
    ui.overlayOpen = modal;

    const Rect content = contentRect(ui);
    const UpdateCardView update = updateCardView();
    switch (nav.page) {
        case Page::news: {
            NewsPageView view;
            view.items = &news.items;
            view.scroll = nav.newsScroll;
            view.backgrounds = &backgrounds;
            view.update = update;
            view.friendsNotice = play.view().game.friendsNeedBirthDate &&
                                 signIn.view().phase != SignInPhase::signedOut;
            view.online = isOnline();
            view.showLogo = !signIn.view().overlay;
            drawNewsPage(ui, content, view, requests);
            break;
        }
        case Page::log: {
            refreshLogLines(ui, content, log, logLines);
            LogPageView view;
            view.lines = &logLines;
            view.scroll = nav.logScroll;
            view.followLog = nav.followLog;
            const CrashReport& crash = play.view().game.crashReport;
            view.crashed = crash.crashed;
            view.exitCode = crash.exitCode;
            view.lastLines = crash.lastLines;
            drawLogPage(ui, content, view, requests);
            break;
        }
        case Page::skin:
            skin.ensurePreview();
            drawSkinPage(ui, content, skinPageView(), requests);
            break;
        case Page::profiles: {
            ProfileEditorView view;
            view.form = &editor;
            view.profiles = &profiles;
            view.versionLabel = versionLabel(editor.profile.version);
            view.dataDirText = toUtf8(dataDir);
            // A new profile has no entry to delete, since its index is negative, and the last
            // remaining profile cannot be deleted from the form.
            view.canDelete = editor.editingIndex >= 0 &&
                             editor.editingIndex < static_cast<int>(profiles.profiles.size()) &&
                             profiles.profiles.size() > 1;
            // The sign-in overlay is reported to the form as an open list as well, since both
            // cover it.
            view.listOpen = listOpen || signIn.view().overlay;
            view.installedVersion = editedInstalledVersion();
            const FileVerificationView& checked = verify.view();
            // A check's result belongs to one version. Repair and the finished status appear only
            // if that is the version being edited, but a running check shows its status for any
            // version, because the form is marked busy then.
            const bool sameVersion = checked.version == view.installedVersion;
            view.verifyBusy = checked.busy;
            view.canRepair = sameVersion && checked.canRepair;
            if (sameVersion || checked.busy) view.verifyStatus = checked.status;
            drawProfileEditor(ui, content, view, requests);
            break;
        }
    }
    drawSidebar(ui, SidebarView{nav.page, play.view().game.crashReport.crashed, update}, requests);

    drawPlayBar(ui, playBarView(), requests);

    // Everything below the top layer has been drawn, so the real input comes back here. It must
    // happen before drawDropDown and drawSignInScreen, which would otherwise get the blank one.
    ui.input = realInput;
    ui.overlayOpen = false;
    if (listOpen) {
        DropDownView list;
        list.anchor = nav.dropDownAnchor;
        list.above = nav.dropDown == DropDownKind::profiles;
        switch (nav.dropDown) {
            case DropDownKind::closed:
                break;
            case DropDownKind::profiles:
                for (const Profile& p : profiles.profiles)
                    list.items.push_back({p.name, p.name});
                list.current = profiles.currentProfile().name;
                break;
            // The two "latest" choices come first, then the installed versions, then what the
            // manifests offer for download.
            case DropDownKind::version: {
                list.items.push_back({versionLabel(kLatestRelease), kLatestRelease});
                list.items.push_back({"Latest snapshot", kLatestSnapshot});
                for (const InstalledVersion& v : play.view().installed)
                    list.items.push_back({v.version + "  (installed)", v.version});
                // Values are compared, not labels. If 1.4 is installed and also in a manifest, the
                // entry "1.4  (installed)" was added first and the download entry is skipped; a
                // version in both manifests is listed once as well.
                const auto listed = [&list](const std::string& version) {
                    return std::any_of(list.items.begin(), list.items.end(),
                                       [&](const DropDownItem& i) { return i.value == version; });
                };
                for (const auto* manifest :
                     {play.view().releaseManifest.get(), play.view().snapshotManifest.get()}) {
                    // Either manifest may be absent, and the list is then built from the rest.
                    if (manifest == nullptr) continue;
                    for (const Release& release : manifest->releases) {
                        if (listed(release.version)) continue;
                        list.items.push_back(
                            {release.version + "  (" + formatSize(release.file.size) + " download)",
                             release.version});
                    }
                }
                list.current = editor.profile.version;
                break;
            }
            case DropDownKind::launcher:
                // The value is the setting's word, which pickFromList turns back with
                // parseVisibility.
                for (const auto v : {LauncherVisibility::close, LauncherVisibility::hide,
                                     LauncherVisibility::keep})
                    list.items.push_back({visibilityLabel(v), visibilityWord(v)});
                list.current = visibilityWord(editor.profile.visibility);
                break;
        }
        ui.overlayOpen = true;
        drawDropDown(ui, list, requests);
        // Input is set back once more, so whatever drawDropDown does to it cannot reach the
        // sign-in screen drawn next.
        ui.input = realInput;
        ui.overlayOpen = false;
    }
    if (signIn.view().overlay) {
        ui.overlayOpen = true;
        drawSignInScreen(ui, signInView(), requests);
        ui.overlayOpen = false;
    }
    applyRequests(requests);
}

void LauncherApp::applyRequests(const ScreenRequests& r) {
    // What the pages keep from this frame's typing and scrolling, before anything acts on it.
    if (r.editedForm) {
        // The typed text is taken over first, so a save requested in the same frame stores what
        // was just typed.
        editor.profile = r.editedForm->profile;
        editor.widthText = r.editedForm->widthText;
        editor.heightText = r.editedForm->heightText;
    }
    if (r.newsScroll) nav.newsScroll = *r.newsScroll;
    if (r.logScroll) nav.logScroll = *r.logScroll;
    if (r.escape) {
        // One press closes one layer: the list, then the sign-in overlay, then the profiles or
        // skin page. On the news and log pages with nothing open it does nothing.
        if (nav.dropDown != DropDownKind::closed) {
            nav.dropDown = DropDownKind::closed;
        } else if (signIn.view().overlay) {
            signIn.close();
        } else if (nav.page == Page::profiles || nav.page == Page::skin) {
            showPage(Page::news);
        }
    }
    // The pick must come before closeList, because pickFromList looks at nav.dropDown to learn
    // which list was used and ignores a value once that is closed. Opening comes last, so a frame
    // that closes one list and opens another ends with the new one open.
    if (r.pickedValue) pickFromList(*r.pickedValue);
    if (r.closeList) nav.dropDown = DropDownKind::closed;
    if (r.openList) {
        nav.dropDown = *r.openList;
        nav.dropDownAnchor = r.listAnchor;
    }
    if (r.editProfile) openProfileEditor(*r.editProfile);
    if (r.showPage) {
        // Going to the profiles page loads the current profile, unless editProfile has just loaded
        // a particular one, which would be overwritten here.
        if (*r.showPage == Page::profiles && !r.editProfile) {
            openProfileEditor(profiles.findProfile(profiles.currentProfile().name));
        }
        showPage(*r.showPage);
    }
    if (r.saveProfile) saveEditedProfile();
    if (r.cancelEdit) {
        // Loading the current profile again throws away the unsaved edits in the form.
        openProfileEditor(profiles.findProfile(profiles.currentProfile().name));
        showPage(Page::news);
    }
    if (r.deleteProfile) deleteEditedProfile();
    if (r.verifyFiles) verifyVersion(*r.verifyFiles);
    if (r.repairVersion) repairVersion(*r.repairVersion);

    if (r.cancelDownload) cancelPlayerDownload();
    if (r.pauseDownload) play.pausePlayerDownload();
    if (r.play) playSelected();
    if (r.logout) logout();

    if (r.openSignIn) signIn.open(false);
    if (r.cancelSignIn) signIn.cancel();
    if (r.closeSignIn) signIn.close();
    if (r.startSignIn) startBrowserLogin();
    if (r.openAddress) openExternal(log, *r.openAddress);
    if (r.openFolder) openExternal(log, folderAddress(dataDir));
    if (r.followLog) nav.followLog = *r.followLog;
    if (r.copyLog) copyToClipboard(log.allText());
    if (r.copyCrashReport) {
        const LaunchState& game = play.view().game;
        copyToClipboard(crashReportText(game.version, game.crashReport.exitCode, log.allText()));
    }
    if (r.dismissCrash) play.dismissCrash();
    if (r.skinSlim) changeArmModel(*r.skinSlim);
    if (r.chooseSkinFile) openSkinFileDialog();
    if (r.skinFile) chooseSkinFile(*r.skinFile);
    if (r.resetSkin) resetSkin();
    if (r.wearCape) wearCape(*r.wearCape);
    // The phase and idleness are tested again at this point, since requests applied above may have
    // opened the sign-in screen or started a game in this same frame.
    if (r.restart && selfUpdate.view().phase == SelfUpdatePhase::Ready && isLauncherIdle()) {
        selfUpdate.askForRestart();
    }
    // One game at a time: the sign-in screen can be opened while a game runs or starts.
    if (r.playOffline && play.view().game.phase == LaunchPhase::idle) {
        const Resolution resolution = resolveSelected();
        // Without an installed version the request is dropped and the sign-in screen stays open.
        if (resolution.installed) {
            signIn.close();
            launch(resolution.version);
        }
    }
}

UpdateCardView LauncherApp::updateCardView() const {
    const SelfUpdateView& self = selfUpdate.view();
    UpdateCardView view;
    view.ownVersion = self.launcherVersion;
    view.version = self.newVersion;
    view.reason = self.reason;
    view.idle = isLauncherIdle();
    view.webSiteName = builtInWebName();
    view.webSiteAddress = builtInWebUrl();
    // All trailing slashes go, so an address ending in two loses both; the empty test ends the
    // loop if nothing is left.
    while (!view.webSiteAddress.empty() && view.webSiteAddress.back() == '/') {
        view.webSiteAddress.pop_back();
    }
    switch (self.phase) {
        case SelfUpdatePhase::Installing:
            view.kind = UpdateCardKind::installing;
            // Without a progress record the card still says installing, but hasProgress keeps its
            // default and no numbers are filled in.
            if (self.progress) {
                const InstallProgress& p = *self.progress;
                view.hasProgress = true;
                view.done = p.done.load();
                view.total = p.total.load();
                view.checking = p.phase.load() != InstallPhase::downloading;
            }
            break;
        case SelfUpdatePhase::Ready:
            view.kind = UpdateCardKind::ready;
            break;
        case SelfUpdatePhase::Failed:
            view.kind = UpdateCardKind::failed;
            break;
        case SelfUpdatePhase::CannotUpdate:
            view.kind = UpdateCardKind::cannotUpdate;
            break;
        case SelfUpdatePhase::Disabled:
        case SelfUpdatePhase::Idle:
        case SelfUpdatePhase::Checking:
            // In these phases the card appears as "updated" only if updatedTo is set, and it then
            // names that version instead of newVersion. Otherwise the kind keeps its default.
            if (!self.updatedTo.empty()) {
                view.kind = UpdateCardKind::updated;
                view.version = self.updatedTo;
            }
            break;
    }
    return view;
}

// This decides whether a restart may go ahead, so it is false for whatever one would interrupt: an
// install, a game, a sign-in, a profile being edited, an open profile list or a crash report not
// yet dismissed.
bool LauncherApp::isLauncherIdle() const {
    const PlayView& view = play.view();
    return !view.installingForPlayer && view.game.phase == LaunchPhase::idle &&
           !workers.installs.busy() && !signIn.view().overlay && nav.page != Page::profiles &&
           nav.dropDown != DropDownKind::profiles && !view.game.crashReport.crashed;
}

void LauncherApp::copyToClipboard(const std::string& text) {
    if (window == nullptr) return;  // headless: there is no clipboard to reach
    // SDL returns 0 on success. A failure is only logged, and the caller is not told.
    if (SDL_SetClipboardText(text.c_str()) != 0) {
        log.logError(std::string("Could not put the text on the clipboard: ") + SDL_GetError());
    }
}

void LauncherApp::showPage(Page page) {
    nav.page = page;
    // Opening the log starts at its newest lines, even if following was switched off on an earlier
    // visit.
    if (page == Page::log) nav.followLog = true;
}

// A negative index starts a new profile, and a valid one copies the stored profile, so edits stay
// in the form until saveEditedProfile writes them back.
void LauncherApp::openProfileEditor(int index) {
    editor.editingIndex = index;
    const bool existing = index >= 0 && index < static_cast<int>(profiles.profiles.size());
    editor.profile =
        existing ? profiles.profiles[static_cast<std::size_t>(index)] : defaultProfile();
    if (index < 0) {
        std::string name = "New Profile";
        // Counts up until the name is free. If "New Profile" and "New Profile (2)" exist, the loop
        // runs twice and ends with "New Profile (3)".
        for (int n = 2; profiles.findProfile(name) >= 0; ++n) {
            name = "New Profile (" + std::to_string(n) + ")";
        }
        editor.profile.name = name;
    }
    // An unset size of 0 is shown as an empty field, which parseSide reads back as 0.
    editor.widthText = editor.profile.width > 0 ? std::to_string(editor.profile.width) : "";
    editor.heightText = editor.profile.height > 0 ? std::to_string(editor.profile.height) : "";
}

void LauncherApp::saveEditedProfile() {
    // The changes are made on a copy, so a refused name leaves the form just as the player typed
    // it.
    Profile profile = editor.profile;
    profile.name = trimText(profile.name);
    if (!profiles.nameProblem(profile.name, editor.editingIndex).empty()) return;
    profile.width = parseSide(editor.widthText);
    profile.height = parseSide(editor.heightText);
    // A size counts only with both sides. A width of 1280 with an empty height is stored as 0 and
    // 0.
    if (profile.width == 0 || profile.height == 0) {
        profile.width = 0;
        profile.height = 0;
    }
    profile.gameDir = trimText(profile.gameDir);
    editor.profile = profile;
    if (editor.editingIndex >= 0 &&
        editor.editingIndex < static_cast<int>(profiles.profiles.size())) {
        profiles.updateProfile(editor.editingIndex, profile);
    } else {
        profiles.addProfile(profile);
        // The form now points at the entry just added, which relies on addProfile appending at the
        // end. Saving again then updates it instead of adding another.
        editor.editingIndex = static_cast<int>(profiles.profiles.size()) - 1;
    }
    // The saved profile becomes the selected one. This is set before storeProfiles so the choice
    // is stored with it, and it also keeps the selection valid after a rename.
    profiles.selectedProfile = profile.name;
    storeProfiles();
    rebuildNews();
    log.logInfo("Saved profile " + profile.name);
    showPage(Page::news);
}

void LauncherApp::deleteEditedProfile() {
    const int index = editor.editingIndex;
    if (index < 0 || index >= static_cast<int>(profiles.profiles.size())) return;
    // The name is copied first, because the entry is gone by the time it is logged.
    const std::string name = profiles.profiles[static_cast<std::size_t>(index)].name;
    if (!profiles.removeProfile(index)) return;
    log.logInfo("Deleted profile " + name);
    storeProfiles();
    // The old index may now be past the end or belong to another profile, so the form is moved to
    // the first one.
    openProfileEditor(0);
    showPage(Page::news);
}

void LauncherApp::selectProfile(const std::string& name) {
    profiles.selectedProfile = name;
    // The status came from an attempt with the previous selection and would otherwise hide the new
    // profile's own status.
    play.clearStatus();
    storeProfiles();
    // If the form is on screen it switches to the chosen profile, and edits not yet saved are
    // replaced.
    if (nav.page == Page::profiles) openProfileEditor(profiles.findProfile(name));
}

// The open list gives the value its meaning. A picked profile is selected and stored at once,
// while a version or visibility only changes the form and waits for saveEditedProfile.
void LauncherApp::pickFromList(const std::string& value) {
    switch (nav.dropDown) {
        case DropDownKind::profiles:
            selectProfile(value);
            break;
        case DropDownKind::version:
            editor.profile.version = value;
            break;
        case DropDownKind::launcher:
            editor.profile.visibility = parseVisibility(value, editor.profile.visibility);
            break;
        case DropDownKind::closed:
            break;
    }
}

}  // namespace launcher
