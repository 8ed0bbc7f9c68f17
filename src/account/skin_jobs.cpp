#include "account/skin_jobs.h"

#include "account/account_store.h"
#include "account/skin.h"

namespace launcher {

namespace {

// A usable access token, or the outcome that stops the job. A refreshed login that could not be
// saved leaves the log line in `loginProblem`.
ApiError accessToken(AccountBox& box, const AccountClient& client, const SkinJobContext& context,
                     std::string& token, std::string& loginProblem) {
    const RefreshResult fresh = freshAccessToken(box, client, context.accountFile);
    if (!fresh.saved) loginProblem = unsavedLoginText(context.accountFile, fresh.saveError);
    ApiError error = fresh.error;
    // A login replaced by a logout or another sign-in while the refresh was out is not this
    // job's any more.
    if (fresh.superseded && error.kind == ApiErrorKind::Ok) error.kind = ApiErrorKind::LoginExpired;
    if (error.kind == ApiErrorKind::Ok) token = fresh.tokens.accessToken;
    return error;
}

// The picture of `id` from the data folder's cache, else downloaded and stored there. Empty
// when neither worked; a store failure leaves its reason.
std::string cachedPicture(const PictureKind& kind, const AccountClient& client,
                          const SkinJobContext& context, const std::string& id,
                          std::string& reason) {
    const auto download = [&client, &kind](const std::string& wanted, std::string& png) {
        return client.getPicturePng(kind, wanted, png).kind == ApiErrorKind::Ok;
    };
    std::string png;
    (void)providePicture(kind, {context.dataFolder, {}}, id, download, png, reason);
    return png;
}

}  // namespace

SkinReading readAccountSkin(AccountBox& box, const AccountClient& client,
                            const SkinJobContext& context) {
    SkinReading out;
    std::string token;
    out.account = accessToken(box, client, context, token, out.loginProblem);
    if (out.account.kind != ApiErrorKind::Ok) return out;
    out.account = client.getAccount(token, out.skin);
    if (out.account.kind != ApiErrorKind::Ok) return out;
    if (!out.skin.id.empty())
        out.png = cachedPicture(kSkinPicture, client, context, out.skin.id, out.storeReason);

    out.capesError = client.getCapes(token, out.capes, out.wornCapeId);
    if (out.capesError.kind != ApiErrorKind::Ok) return out;
    out.capesRead = true;
    if (!out.wornCapeId.empty()) {
        std::string reason;  // a cape that can't be kept is simply not shown
        out.wornCapePng = cachedPicture(kCapePicture, client, context, out.wornCapeId, reason);
    }
    return out;
}

SkinChange uploadSkinPicture(AccountBox& box, const AccountClient& client,
                             const SkinJobContext& context, std::string png, bool slim) {
    SkinChange out;
    std::string token;
    out.error = accessToken(box, client, context, token, out.loginProblem);
    if (out.error.kind != ApiErrorKind::Ok) return out;
    out.error = client.uploadSkin(token, std::move(png), slim, out.skin);
    if (out.error.kind == ApiErrorKind::Ok && !out.skin.id.empty()) {
        out.png = cachedPicture(kSkinPicture, client, context, out.skin.id, out.storeReason);
    }
    return out;
}

SkinChange resetAccountSkin(AccountBox& box, const AccountClient& client,
                            const SkinJobContext& context) {
    SkinChange out;
    std::string token;
    out.error = accessToken(box, client, context, token, out.loginProblem);
    if (out.error.kind == ApiErrorKind::Ok) out.error = client.resetSkin(token);
    return out;
}

SkinChange wearAccountCape(AccountBox& box, const AccountClient& client,
                           const SkinJobContext& context, const std::string& capeId) {
    SkinChange out;
    std::string token;
    out.error = accessToken(box, client, context, token, out.loginProblem);
    if (out.error.kind != ApiErrorKind::Ok) return out;
    out.error = client.wearCape(token, capeId);
    if (out.error.kind == ApiErrorKind::Ok && !capeId.empty()) {
        out.png = cachedPicture(kCapePicture, client, context, capeId, out.storeReason);
    }
    return out;
}

}  // namespace launcher
