// The application's side of the skin page (the page's state is skin_page.cpp): the account work
// (read, upload, reset, cape) as jobs on `general`, the choice of a skin file and the file dialog.
#include <SDL.h>

#include <memory>
#include <system_error>

#include "account/skin_jobs.h"
#include "app/launcher_app.h"
#include "base/files.h"
#include "base/text.h"
#include "platform/file_dialog.h"
#include "platform/native_window.h"

namespace launcher {

namespace {

// Shown both when the dialog can't be opened and when it reports an error later.
constexpr const char* kDialogFailed =
    "The file dialog didn't open: drop the PNG on this window instead.";

}  // namespace

// Reads the account's skin in the background. Unlike the changes below it doesn't call
// beginChange.
void LauncherApp::fetchSkin() {
    if (!isOnline() || !accountClient) return;
    const SkinJobContext context{accountFile, dataDir};
    workers.general.post(
        [this, box = accountBox, client = accountClient.get(), context]() -> Completion {
            auto reading = std::make_shared<SkinReading>(readAccountSkin(*box, *client, context));
            return [this, reading] {
                // A logout since the job started: the result belongs to nobody.
                if (signIn.view().phase == SignInPhase::signedOut) return;
                // A problem with the login goes to the log only; the reading is handed to the page
                // either way.
                if (!reading->loginProblem.empty()) log.logError(reading->loginProblem);
                skin.readingDone(*reading);
            };
        });
}

void LauncherApp::uploadSkin(const std::string& png, bool slim) {
    // The client is tested first because beginChange must come last: once it has accepted a
    // change, only the job's completion ends it, through uploaded or skinPageError.
    if (!accountClient || !skin.beginChange("Uploading...")) return;
    const SkinJobContext context{accountFile, dataDir};
    workers.general.post(
        [this, box = accountBox, client = accountClient.get(), context, png, slim]() -> Completion {
            auto change =
                std::make_shared<SkinChange>(uploadSkinPicture(*box, *client, context, png, slim));
            // The picture is captured again because the page needs the bytes that were sent, and
            // the worker's copy belongs to the job.
            return [this, change, png] {
                if (!change->loginProblem.empty()) log.logError(change->loginProblem);
                if (change->error.kind != ApiErrorKind::Ok) {
                    skinPageError(change->error);
                } else {
                    skin.uploaded(*change, png);
                }
            };
        });
}

void LauncherApp::resetSkin() {
    // As in uploadSkin, beginChange comes after the client test, so a missing client can't leave a
    // change begun with no job to end it.
    if (!accountClient || !skin.beginChange("Resetting...")) return;
    const SkinJobContext context{accountFile, dataDir};
    workers.general.post(
        [this, box = accountBox, client = accountClient.get(), context]() -> Completion {
            auto change = std::make_shared<SkinChange>(resetAccountSkin(*box, *client, context));
            return [this, change] {
                if (!change->loginProblem.empty()) log.logError(change->loginProblem);
                if (change->error.kind != ApiErrorKind::Ok) {
                    skinPageError(change->error);
                } else {
                    skin.resetDone();
                }
            };
        });
}

// An empty capeId means no cape: it is sent through the same job, and only the status text
// differs.
void LauncherApp::wearCape(const std::string& capeId) {
    if (!accountClient ||
        !skin.beginChange(capeId.empty() ? "Taking the cape off..." : "Putting the cape on...")) {
        return;
    }
    const SkinJobContext context{accountFile, dataDir};
    workers.general.post([this, box = accountBox, client = accountClient.get(), context,
                          capeId]() -> Completion {
        auto change = std::make_shared<SkinChange>(wearAccountCape(*box, *client, context, capeId));
        return [this, change, capeId] {
            if (!change->loginProblem.empty()) log.logError(change->loginProblem);
            if (change->error.kind != ApiErrorKind::Ok) {
                skinPageError(change->error);
            } else {
                // The page gets the requested id along with the result, so it can tell a cape put
                // on from one taken off.
                skin.capeWorn(*change, capeId);
            }
        };
    });
}

// Checks a chosen picture and uploads it when the player is signed in and online. Every failure
// ends as one line on the skin page, and problem stays empty only for a valid skin.
void LauncherApp::chooseSkinFile(const std::string& path) {
    showPage(Page::skin);
    const std::filesystem::path file = toPath(path);
    std::string bytes;
    std::string problem;
    // The player chose this file: a link they picked is followed to the file it names (the
    // launcher's own reads never follow links).
    std::error_code ec;
    std::filesystem::path real = std::filesystem::canonical(file, ec);
    // canonical fails for a path that doesn't exist, for example. The path as given is then tried,
    // so that the read below reports the reason.
    if (ec) real = file;
    // One byte more than a skin may have tells a file that is too big from one that just fits.
    std::string unread;
    if (!readFileLimited(real, kMaxSkinBytes + 1, bytes, unread)) {
        problem = "can't read it";
        log.logError("Could not read the chosen skin " + cleanText(toUtf8(real)) + ": " + unread);
    } else if (bytes.empty()) {
        // An empty file reads without an error, so it needs its own test; the player sees the same
        // text as for an unreadable one.
        problem = "can't read it";
    } else if (bytes.size() > kMaxSkinBytes) {
        problem = kSkinTooLarge;
    } else {
        SkinPicture picture;
        // Only the verdict in problem is used here; the decoded picture is dropped and the upload
        // sends the original bytes.
        validateSkin(bytes, picture, &problem);
    }
    if (!problem.empty()) {
        // The name shown is the one the player picked, not the target of a link, as in "hero.png:
        // can't read it."
        skin.showProblem(cleanText(toUtf8(file.filename())) + ": " + problem + ".");
        return;
    }
    // The picture is checked before the login, so a bad file is reported as such even to a
    // signed-out player. A saved login that is still being refreshed doesn't count as signed in.
    if (signIn.view().phase == SignInPhase::signedIn && isOnline()) {
        uploadSkin(bytes, skin.view().pageSlim);
        return;
    }
    skin.showProblem("Log in to change your skin.");
}

// Changes the arm model by uploading the current picture again with the new value. Without a
// picture or a connection nothing is sent.
void LauncherApp::changeArmModel(bool slim) {
    if (!skin.chooseArmModel(slim)) return;
    const std::string png = skin.shownOrDefaultPng();
    if (!png.empty() && isOnline()) uploadSkin(png, slim);
}

// The common end of a failed upload, reset or cape change. The page always hears of it; an expired
// login also ends the sign-in, and an unreachable service also turns the launcher offline. Other
// kinds touch neither.
void LauncherApp::skinPageError(const ApiError& error) {
    skin.changeFailed(error);
    if (error.kind == ApiErrorKind::LoginExpired) {
        signIn.loginEnded();
    } else if (error.kind == ApiErrorKind::Unreachable) {
        connectivity.note(error.kind);
    }
}

// Gathers what the skin page draws. The skin, the cape and the cape list are pointers into the
// skin state, not copies, so the view must not be kept after that state changes.
SkinPageView LauncherApp::skinPageView() const {
    const SkinPageRecord& shown = skin.view();
    SkinPageView view;
    view.signedIn = signIn.view().phase == SignInPhase::signedIn;
    // A saved login is one not yet confirmed by the service. When signed out, both this and
    // signedIn are false.
    view.refreshing = signIn.view().phase == SignInPhase::saved;
    view.online = isOnline();
    view.busy = shown.busy;
    view.skinKnown = shown.skinKnown;
    view.ownSkin = !shown.accountSkin.id.empty();
    view.pageSlim = shown.pageSlim;
    // Null tells the page that there is no preview to draw; the cape below follows the same rule.
    view.skin = shown.previewSkin.valid() ? &shown.previewSkin : nullptr;
    view.previewSlim = shown.previewSlim;
    view.cape = shown.previewCape.valid() ? &shown.previewCape : nullptr;
    view.capeFrames = shown.previewCapeImage.frames;
    view.millis = SDL_GetTicks64();
    view.capes = &shown.capes;
    view.wornCapeId = shown.wornCapeId;
    view.status = shown.status;
    return view;
}

void LauncherApp::openSkinFileDialog() {
    if (fileDialog) return;  // one dialog at a time
    std::string error;
    fileDialog =
        platform::openPngFileDialog("Choose a skin", platform::nativeWindowHandle(window), error);
    if (!fileDialog) {
        log.logError("The file dialog didn't open: " + error);
        skin.showProblem(kDialogFailed);
    }
}

// Polls the open dialog without waiting for it. An answer with neither an error nor a path changes
// nothing on the page.
void LauncherApp::takeFileDialogAnswer() {
    if (!fileDialog) return;
    const platform::FileDialogAnswer answer = fileDialog->poll();
    if (!answer.done) return;
    // Dropped before the answer is looked at, so that another dialog can be opened whatever the
    // result was.
    fileDialog.reset();
    if (!answer.error.empty()) {
        log.logError("The file dialog didn't open: " + answer.error);
        skin.showProblem(kDialogFailed);
    } else if (!answer.path.empty()) {
        // The path is only left here; this function doesn't read the file.
        arrived.skinFile = answer.path;
    }
}

}  // namespace launcher
