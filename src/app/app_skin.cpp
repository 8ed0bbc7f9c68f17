// The skin page's account work (read, upload, reset, cape) as jobs on `general`, their
// completions, the choice of a skin file, and the preview textures.
#include <SDL.h>

#include <memory>
#include <system_error>

#include "account/skin_jobs.h"
#include "app/launcher_app.h"
#include "assets/assets.h"
#include "base/files.h"
#include "base/text.h"
#include "gfx/gfx.h"
#include "platform/file_dialog.h"
#include "platform/native_window.h"
#include "ui/palette.h"

namespace launcher {

namespace {

std::string defaultSkinPng() {
    const AssetData asset = findAsset("skins/player.png");
    return asset.data ? std::string(reinterpret_cast<const char*>(asset.data),
                                    static_cast<std::size_t>(asset.size))
                      : std::string();
}

}  // namespace

void LauncherApp::fetchSkin() {
    if (!isOnline() || !accountClient) return;
    const SkinJobContext context{accountFile, dataDir};
    workers.general.post(
        [this, box = accountBox, client = accountClient.get(), context]() -> Completion {
            auto reading = std::make_shared<SkinReading>(readAccountSkin(*box, *client, context));
            return [this, reading] {
                // A logout since the job started: the result belongs to nobody.
                if (signIn.state == SignInState::signedOut) return;
                const SkinReading& r = *reading;
                if (!r.loginProblem.empty()) log.logError(r.loginProblem);
                if (r.capesRead) {
                    skin.capes = r.capes;
                    skin.wornCapeId = r.wornCapeId;
                    skin.wornCapePng = r.wornCapePng;
                    setCapePreview(skin.wornCapePng);
                } else if (r.account.kind == ApiErrorKind::Ok &&
                           !(r.capesError.kind == ApiErrorKind::Other &&
                             (r.capesError.status == 404 || r.capesError.status == 405))) {
                    log.logInfo("Could not read your capes: " + userMessage(r.capesError));
                }
                if (r.account.kind != ApiErrorKind::Ok) {
                    if (r.account.kind != ApiErrorKind::Unreachable) {
                        log.logInfo("Could not read your skin: " + userMessage(r.account));
                    }
                    return;
                }
                skin.accountSkin = r.skin;
                skin.skinKnown = true;
                skin.pageSlim = r.skin.slim;
                skin.shownSkinPng = r.png;
                setSkinPreview(r.png, r.skin.slim);
                if (!r.storeReason.empty()) log.logError("Your skin: " + r.storeReason);
                if (!r.skin.id.empty() && r.png.empty()) {
                    skin.status =
                        "Your skin couldn't be downloaded just now (the default one is shown).";
                    skin.statusColour = colourMuted;
                }
            };
        });
}

bool LauncherApp::beginSkinChange(const std::string& status) {
    if (skin.busy || !accountClient) return false;
    skin.busy = true;
    skin.status = status;
    skin.statusColour = colourMuted;
    return true;
}

void LauncherApp::uploadSkin(const std::string& png, bool slim) {
    if (!beginSkinChange("Uploading...")) return;
    const SkinJobContext context{accountFile, dataDir};
    workers.general.post(
        [this, box = accountBox, client = accountClient.get(), context, png, slim]() -> Completion {
            auto change =
                std::make_shared<SkinChange>(uploadSkinPicture(*box, *client, context, png, slim));
            return [this, change, png] {
                skin.busy = false;
                if (!change->loginProblem.empty()) log.logError(change->loginProblem);
                if (change->error.kind != ApiErrorKind::Ok) {
                    skinPageError(change->error);
                    return;
                }
                skin.accountSkin = change->skin;
                skin.skinKnown = true;
                skin.pageSlim = change->skin.slim;
                skin.shownSkinPng = change->png.empty() ? png : change->png;
                setSkinPreview(skin.shownSkinPng, skin.pageSlim);
                skin.status = "Saved: the new skin shows the next time you play.";
                skin.statusColour = colourSuccess;
                log.logInfo(std::string("Changed your skin (") +
                            (change->skin.slim ? "slim" : "classic") + ")");
                if (!change->storeReason.empty()) log.logError("Your skin: " + change->storeReason);
            };
        });
}

void LauncherApp::resetSkin() {
    if (!beginSkinChange("Resetting...")) return;
    const SkinJobContext context{accountFile, dataDir};
    workers.general.post(
        [this, box = accountBox, client = accountClient.get(), context]() -> Completion {
            auto change = std::make_shared<SkinChange>(resetAccountSkin(*box, *client, context));
            return [this, change] {
                skin.busy = false;
                if (!change->loginProblem.empty()) log.logError(change->loginProblem);
                if (change->error.kind != ApiErrorKind::Ok) {
                    skinPageError(change->error);
                    return;
                }
                skin.accountSkin = SkinInfo{};
                skin.skinKnown = true;
                skin.shownSkinPng.clear();
                setSkinPreview({}, skin.pageSlim);
                skin.status = "Back to the default skin (from the next time you play).";
                skin.statusColour = colourSuccess;
                log.logInfo("Reset your skin to the default one");
            };
        });
}

void LauncherApp::wearCape(const std::string& capeId) {
    if (!beginSkinChange(capeId.empty() ? "Taking the cape off..." : "Putting the cape on...")) {
        return;
    }
    const SkinJobContext context{accountFile, dataDir};
    workers.general.post([this, box = accountBox, client = accountClient.get(), context,
                          capeId]() -> Completion {
        auto change = std::make_shared<SkinChange>(wearAccountCape(*box, *client, context, capeId));
        return [this, change, capeId] {
            skin.busy = false;
            if (!change->loginProblem.empty()) log.logError(change->loginProblem);
            if (change->error.kind != ApiErrorKind::Ok) {
                skinPageError(change->error);
                return;
            }
            skin.wornCapeId = capeId;
            skin.wornCapePng = change->png;
            setCapePreview(skin.wornCapePng);
            std::string name = "none";
            for (const CapeInfo& cape : skin.capes) {
                if (cape.id == capeId) name = cape.name;
            }
            skin.statusColour = colourSuccess;
            if (capeId.empty()) {
                skin.status = "No cape from the next time you play.";
                log.logInfo("Took your cape off");
            } else {
                skin.status = "Saved: the " + name + " cape shows the next time you play.";
                log.logInfo("Put on the " + name + " cape");
            }
            if (!change->storeReason.empty()) log.logError("Your cape: " + change->storeReason);
        };
    });
}

void LauncherApp::chooseSkinFile(const std::string& path) {
    showPage(Page::skin);
    const std::filesystem::path file = toPath(path);
    std::string bytes;
    std::string problem;
    // The player chose this file: a link they picked is followed to the file it names (the
    // launcher's own reads never follow links).
    std::error_code ec;
    std::filesystem::path real = std::filesystem::canonical(file, ec);
    if (ec) real = file;
    // One byte more than a skin may have tells a file that is too big from one that just fits.
    std::string unread;
    if (!readFileLimited(real, kMaxSkinBytes + 1, bytes, unread)) {
        problem = "can't read it";
        log.logError("Could not read the chosen skin " + cleanText(toUtf8(real)) + ": " + unread);
    } else if (bytes.empty()) {
        problem = "can't read it";
    } else if (bytes.size() > kMaxSkinBytes) {
        problem = kSkinTooLarge;
    } else {
        SkinPicture picture;
        validateSkin(bytes, picture, &problem);
    }
    if (!problem.empty()) {
        skin.status = cleanText(toUtf8(file.filename())) + ": " + problem + ".";
        skin.statusColour = colourError;
        return;
    }
    if (signIn.state == SignInState::signedIn && isOnline()) {
        uploadSkin(bytes, skin.pageSlim);
        return;
    }
    skin.status = "Log in to change your skin.";
    skin.statusColour = colourError;
}

void LauncherApp::changeArmModel(bool slim) {
    if (slim == skin.pageSlim) return;
    skin.pageSlim = slim;
    skin.previewSlim = slim;
    const std::string png = skin.shownSkinPng.empty() ? defaultSkinPng() : skin.shownSkinPng;
    if (!png.empty() && isOnline()) uploadSkin(png, slim);
}

void LauncherApp::skinPageError(const ApiError& error) {
    skin.statusColour = colourError;
    if (error.kind == ApiErrorKind::LoginExpired) {
        skin.status = "Your login has expired: log in again.";
        signIn.state = SignInState::signedOut;
    } else if (error.kind == ApiErrorKind::Unreachable) {
        skin.status = "Can't reach the account server: try again in a while.";
        online = 0;
    } else {
        skin.status = userMessage(error);
    }
    log.logInfo("Skin: " + skin.status);
}

void LauncherApp::setSkinPreview(const std::string& png, bool slim) {
    skin.previewSlim = slim;
    if (!gfx) return;
    SkinPicture picture;
    if (png.empty() || !validateSkin(png, picture)) validateSkin(defaultSkinPng(), picture);
    destroyTexture(skin.previewSkin);
    if (picture.size() == kSkinPictureBytes) {
        skin.previewSkin = createTexture(*gfx, kSkinSide, kSkinSide, picture, false);
    }
}

void LauncherApp::setCapePreview(const std::string& png) {
    destroyTexture(skin.previewCape);
    skin.previewCapeImage = CapeImage{};
    CapeImage cape;
    if (png.empty() || !validateCape(png, cape)) return;
    if (gfx) {
        skin.previewCape =
            createTexture(*gfx, cape.width(), cape.frameHeight() * cape.frames, cape.pixels, false);
    }
    skin.previewCapeImage = std::move(cape);
}

void LauncherApp::clearSkinPage() {
    releaseSkinPreviews();
    skin = SkinPageState{};
    setSkinPreview({}, false);
}

SkinPageView LauncherApp::skinPageView() const {
    SkinPageView view;
    view.signedIn = signIn.state == SignInState::signedIn;
    view.refreshing = signIn.state == SignInState::saved;
    view.online = isOnline();
    view.busy = skin.busy;
    view.skinKnown = skin.skinKnown;
    view.ownSkin = !skin.accountSkin.id.empty();
    view.pageSlim = skin.pageSlim;
    view.skin = skin.previewSkin.valid() ? &skin.previewSkin : nullptr;
    view.previewSlim = skin.previewSlim;
    view.cape = skin.previewCape.valid() ? &skin.previewCape : nullptr;
    view.capeFrames = skin.previewCapeImage.frames;
    view.millis = SDL_GetTicks64();
    view.capes = &skin.capes;
    view.wornCapeId = skin.wornCapeId;
    view.status = skin.status;
    view.statusColour = skin.statusColour;
    return view;
}

void LauncherApp::openSkinFileDialog() {
    if (skin.fileDialog) return;  // one dialog at a time
    std::string error;
    skin.fileDialog =
        platform::openPngFileDialog("Choose a skin", platform::nativeWindowHandle(window), error);
    if (!skin.fileDialog) {
        log.logError("The file dialog didn't open: " + error);
        skin.status = "The file dialog didn't open: drop the PNG on this window instead.";
        skin.statusColour = colourError;
    }
}

void LauncherApp::takeFileDialogAnswer() {
    if (!skin.fileDialog) return;
    const platform::FileDialogAnswer answer = skin.fileDialog->poll();
    if (!answer.done) return;
    skin.fileDialog.reset();
    if (!answer.error.empty()) {
        log.logError("The file dialog didn't open: " + answer.error);
        skin.status = "The file dialog didn't open: drop the PNG on this window instead.";
        skin.statusColour = colourError;
    } else if (!answer.path.empty()) {
        chooseSkinFile(answer.path);
    }
}

void LauncherApp::releaseSkinPreviews() {
    destroyTexture(skin.previewSkin);
    destroyTexture(skin.previewCape);
}

}  // namespace launcher
