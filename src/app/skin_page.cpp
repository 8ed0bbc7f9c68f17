// The skin page's state and its operations (see skin_page.h).
#include "app/skin_page.h"

#include "assets/assets.h"
#include "base/log.h"

namespace launcher {

namespace {

// Keeps the account's skin and capes as last read or changed, together with the textures that
// preview them. A change starts with beginChange(), which sets busy, and ends in uploaded(),
// resetDone(), capeWorn() or changeFailed(), each of which clears it. The PNG data and the decoded
// cape stay in the record apart from the textures, so without graphics the state is still right
// and ensurePreview() can make the textures later. A missing or unusable skin falls back to the
// built-in one, while a missing cape shows nothing.
std::string defaultSkinPng() {
    const AssetData asset = findAsset("skins/player.png");
    return asset.data ? std::string(reinterpret_cast<const char*>(asset.data),
                                    static_cast<std::size_t>(asset.size))
                      : std::string();
}

}  // namespace

void SkinPage::readingDone(const SkinReading& r) {
    SkinPageRecord& skin = record_;
    // Capes come first because a failed account read returns early below, and capes that were read
    // should still be kept. When only the capes failed, a 404 or 405 answer passes without a log
    // line, while a 500, for example, is logged.
    if (r.capesRead) {
        skin.capes = r.capes;
        skin.wornCapeId = r.wornCapeId;
        skin.wornCapePng = r.wornCapePng;
        setCapePreview(skin.wornCapePng);
    } else if (r.account.kind == ApiErrorKind::Ok &&
               !(r.capesError.kind == ApiErrorKind::Other &&
                 (r.capesError.status == 404 || r.capesError.status == 405))) {
        log_.logInfo("Could not read your capes: " + userMessage(r.capesError));
    }
    if (r.account.kind != ApiErrorKind::Ok) {
        if (r.account.kind != ApiErrorKind::Unreachable) {
            log_.logInfo("Could not read your skin: " + userMessage(r.account));
        }
        // The skin shown before, and skinKnown, stay as they were.
        return;
    }
    skin.accountSkin = r.skin;
    skin.skinKnown = true;
    skin.pageSlim = r.skin.slim;
    skin.shownSkinPng = r.png;
    setSkinPreview(r.png, r.skin.slim);
    if (!r.storeReason.empty()) log_.logError("Your skin: " + r.storeReason);
    // An id without a picture means the account has a skin whose image didn't arrive;
    // setSkinPreview() has already fallen back to the default.
    if (!r.skin.id.empty() && r.png.empty()) {
        skin.status = {"Your skin couldn't be downloaded just now (the default one is shown).",
                       Tone::muted};
    }
}

bool SkinPage::beginChange(const std::string& status) {
    // One change at a time: while busy, a second is refused and the running one's status line
    // stays.
    if (record_.busy) return false;
    record_.busy = true;
    record_.status = {status, Tone::muted};
    return true;
}

void SkinPage::uploaded(const SkinChange& change, const std::string& sentPng) {
    SkinPageRecord& skin = record_;
    skin.busy = false;
    skin.accountSkin = change.skin;
    skin.skinKnown = true;
    skin.pageSlim = change.skin.slim;
    // The picture that came back with the answer wins; the bytes that were sent stand in when it
    // is empty.
    skin.shownSkinPng = change.png.empty() ? sentPng : change.png;
    setSkinPreview(skin.shownSkinPng, skin.pageSlim);
    skin.status = {"Saved: the new skin shows the next time you play.", Tone::success};
    log_.logInfo(std::string("Changed your skin (") + (change.skin.slim ? "slim" : "classic") +
                 ")");
    if (!change.storeReason.empty()) log_.logError("Your skin: " + change.storeReason);
}

void SkinPage::resetDone() {
    SkinPageRecord& skin = record_;
    skin.busy = false;
    skin.accountSkin = SkinInfo{};
    skin.skinKnown = true;
    skin.shownSkinPng.clear();
    // The empty PNG selects the default skin, drawn with the arm model the page already has.
    setSkinPreview({}, skin.pageSlim);
    skin.status = {"Back to the default skin (from the next time you play).", Tone::success};
    log_.logInfo("Reset your skin to the default one");
}

void SkinPage::capeWorn(const SkinChange& change, const std::string& capeId) {
    SkinPageRecord& skin = record_;
    skin.busy = false;
    skin.wornCapeId = capeId;
    skin.wornCapePng = change.png;
    setCapePreview(skin.wornCapePng);
    std::string name = "none";
    for (const CapeInfo& cape : skin.capes) {
        if (cape.id == capeId) name = cape.name;
    }
    if (capeId.empty()) {
        skin.status = {"No cape from the next time you play.", Tone::success};
        log_.logInfo("Took your cape off");
    } else {
        skin.status = {"Saved: the " + name + " cape shows the next time you play.", Tone::success};
        log_.logInfo("Put on the " + name + " cape");
    }
    if (!change.storeReason.empty()) log_.logError("Your cape: " + change.storeReason);
}

void SkinPage::changeFailed(const ApiError& error) {
    // Only busy and the status change here, so the page goes on showing the skin and cape from
    // before the attempt.
    record_.busy = false;
    if (error.kind == ApiErrorKind::LoginExpired) {
        record_.status = {"Your login has expired: log in again.", Tone::error};
    } else if (error.kind == ApiErrorKind::Unreachable) {
        record_.status = {"Can't reach the account server: try again in a while.", Tone::error};
    } else {
        record_.status = {userMessage(error), Tone::error};
    }
    log_.logInfo("Skin: " + record_.status.text);
}

void SkinPage::showProblem(const std::string& text) {
    record_.status = {text, Tone::error};
}

bool SkinPage::chooseArmModel(bool slim) {
    // False means nothing changed. The arm model is a flag beside the texture, so switching it
    // needs no new picture.
    if (slim == record_.pageSlim) return false;
    record_.pageSlim = slim;
    record_.previewSlim = slim;
    return true;
}

std::string SkinPage::shownOrDefaultPng() const {
    return record_.shownSkinPng.empty() ? defaultSkinPng() : record_.shownSkinPng;
}

void SkinPage::ensurePreview() {
    // Makes only what is missing, for example after releasePreviews(), from the data still in the
    // record.
    if (!record_.previewSkin.valid()) setSkinPreview(record_.shownSkinPng, record_.pageSlim);
    if (!record_.previewCape.valid()) makeCapeTexture();
}

void SkinPage::makeCapeTexture() {
    const CapeImage& cape = record_.previewCapeImage;
    if (gfx_ == nullptr || cape.pixels.empty()) return;
    // The frames share one texture, so its height is that of all frames together: 4 frames of 32
    // rows give 128.
    record_.previewCape =
        createTexture(*gfx_, cape.width(), cape.frameHeight() * cape.frames, cape.pixels, false);
}

void SkinPage::setSkinPreview(const std::string& png, bool slim) {
    // Set before the graphics check, so the arm model is right even when no texture can be made
    // yet.
    record_.previewSlim = slim;
    if (gfx_ == nullptr) return;
    SkinPicture picture;
    // An empty or rejected PNG is replaced by the built-in skin.
    if (png.empty() || !validateSkin(png, picture)) validateSkin(defaultSkinPng(), picture);
    destroyTexture(record_.previewSkin);
    // If the default gave no full picture either, no texture is made rather than reading past the
    // pixels.
    if (picture.size() == kSkinPictureBytes) {
        record_.previewSkin = createTexture(*gfx_, kSkinSide, kSkinSide, picture, false);
    }
}

void SkinPage::setCapePreview(const std::string& png) {
    // The old texture and image go first, so an empty or rejected PNG leaves no cape in the
    // preview.
    destroyTexture(record_.previewCape);
    record_.previewCapeImage = CapeImage{};
    CapeImage cape;
    if (png.empty() || !validateCape(png, cape)) return;
    record_.previewCapeImage = std::move(cape);
    makeCapeTexture();
}

void SkinPage::clear() {
    // Must come before the record is replaced, since the record holds the only handles used here
    // to destroy the textures.
    releasePreviews();
    record_ = SkinPageRecord{};
    setSkinPreview({}, false);
}

void SkinPage::releasePreviews() {
    destroyTexture(record_.previewSkin);
    destroyTexture(record_.previewCape);
}

}  // namespace launcher
