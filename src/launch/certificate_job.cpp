/*
 * Does the account work ahead of a game start in one pass and collects every finding in a
 * LaunchPrep. One ApiError, outcome, steers it: the login refresh sets it, the certificate request
 * replaces it only if it was Ok, and the later steps test it. The pictures come last because their
 * ids are read from the certificate. A social token or picture that cannot be had is noted in its
 * own fields and does not stop the job.
 */
#include "launch/certificate_job.h"

#include "account/account_store.h"
#include "account/certificate.h"
#include "account/identity.h"
#include "account/skin.h"
#include "base/files.h"
#include "launch/game_args.h"

namespace launcher {

namespace {

// An empty reason drops the colon too: with "timeout" the skin text reads "Could not get your
// skin: timeout (the game shows the default one)", without a reason "Could not get your skin (the
// game shows the default one)".
std::string problemText(const char* start, const std::string& reason, const char* end) {
    return std::string(start) + (reason.empty() ? std::string() : ": " + reason) + end;
}

}  // namespace

int certificateFormatFor(const std::string& version,
                         const std::vector<InstalledVersion>& installed) {
    for (const InstalledVersion& v : installed) {
        if (v.version == version) return certificateFormat(v.protocol, version);
    }
    // Protocol 0 makes certificateFormat judge by the id's text, so "1.2.60" gives 3 even when it
    // is not installed.
    return certificateFormat(0, version);
}

LaunchPrep runCertificateJob(AccountBox& box, const AccountClient& client,
                             const CertificateJobInput& input) {
    LaunchPrep prep;
    prep.version = input.version;

    // The refresh decides everything: offline, back to the sign-in screen, or on.
    RefreshResult refreshed = refreshLogin(box, client, input.accountFile);
    // A login that could not be saved is only noted; outcome alone decides whether the job goes
    // on.
    if (!refreshed.saved) {
        prep.loginProblem = unsavedLoginText(input.accountFile, refreshed.saveError);
    }
    ApiError outcome = refreshed.error;
    if (refreshed.superseded) {
        // A logout or another sign-in replaced the login this start began with.
        outcome.kind = ApiErrorKind::LoginExpired;
    }
    const std::string accessToken = refreshed.tokens.accessToken;

    // Can only go down from here; input.format keeps what the build reads for the comparison
    // further down.
    int format = input.format;
    bool asked = false;
    if (outcome.kind == ApiErrorKind::Ok) {
        KeyPair identity;
        // A failure here leaves outcome at Ok with the certificate empty. The social request still
        // runs, and the check for an empty certificate ends the job.
        if (std::string why; !loadOrMakeIdentity(input.gameFolder, identity, why)) {
            prep.fatalProblem = "Could not read or make " +
                                toUtf8(input.gameFolder / kIdentityFileName) + ": " + why;
        } else {
            asked = true;
            for (;;) {
                prep.certificate.clear();
                outcome = client.requestCertificate(accessToken, identity.publicKey, format,
                                                    prep.certificate);
                // Only a 400 steps down, and never below 1: a build reading 3 asks for 3, 2 and 1
                // at most. Any other error stands as the answer, since an older format would not
                // help.
                if (format > 1 && outcome.kind == ApiErrorKind::Other && outcome.status == 400) {
                    --format;
                    continue;
                }
                break;
            }
            // From here on a certificate that is not empty came from a successful request.
            if (outcome.kind != ApiErrorKind::Ok) prep.certificate.clear();
        }
        // Overwrites the key pair on both branches, before the variable goes out of scope.
        wipe(&identity, sizeof identity);
    }
    // asked rules out the case where no request was made. A build reading 3 that ended at format 2
    // sets capesUnknown only; at format 1 it sets both flags.
    prep.skinsUnknown = asked && input.format >= 2 && format == 1;
    prep.capesUnknown = asked && input.format == 3 && format <= 2;
    prep.banned = outcome.kind == ApiErrorKind::Other && outcome.status == 403 &&
                  outcome.code == "banned_from_servers";

    // A ban stops the certificate but not this request. It has to come before the error return
    // below, or a banned player's social findings would be missing.
    if (outcome.kind == ApiErrorKind::Ok || prep.banned) {
        prep.social.tried = true;
        const ApiError social =
            client.requestSocialToken(accessToken, prep.socialToken, prep.social.expiresAt);
        prep.social.kind = social.kind;
        prep.social.status = social.status;
        prep.social.code = social.code;
        if (social.kind != ApiErrorKind::Ok) {
            prep.social.description = userMessage(social);
            prep.socialToken.clear();
        }
    }

    CertificateOutcome& result = prep.certificateOutcome;
    result.kind = outcome.kind;
    if (outcome.kind != ApiErrorKind::Ok) {
        result.description = userMessage(outcome);
        return prep;
    }
    PlayerCertificate certificate;
    if (prep.certificate.empty() || !readCertificate(prep.certificate, certificate)) {
        // The identity could not be made (fatalProblem says so): nothing more to do.
        return prep;
    }
    // Each picture goes into the game folder's cache: already there, copied from the data
    // folder's cache, or downloaded.
    const PictureCaches caches{input.gameFolder, input.dataFolder};
    // Returns a downloader bound to one kind. Both lambdas hold references, so the client and the
    // kind must outlive the providePicture call.
    const auto download = [&client](const PictureKind& kind) {
        return [&client, &kind](const std::string& id, std::string& png) {
            return client.getPicturePng(kind, id, png).kind == ApiErrorKind::Ok;
        };
    };
    std::string png;
    std::string reason;
    if (!certificate.skinId.empty() && !providePicture(kSkinPicture, caches, certificate.skinId,
                                                       download(kSkinPicture), png, reason)) {
        prep.skinProblem =
            problemText("Could not get your skin", reason, " (the game shows the default one)");
    }
    // Keeps a reason left by the skin out of the cape's message.
    reason.clear();
    if (!certificate.capeId.empty() && !providePicture(kCapePicture, caches, certificate.capeId,
                                                       download(kCapePicture), png, reason)) {
        prep.capeProblem = problemText("Could not get your cape", reason, " (the game shows none)");
    }
    result.playerName = certificate.name;
    // Whole hours, the rest dropped: a span of 5400 seconds gives 1.
    result.validHours = (certificate.expiresAt - certificate.issuedAt) / 3600;
    // Taken from the certificate itself, not from the format last asked for.
    result.format = certificate.version;
    result.skin = certificate.skinId.empty() ? CertificateSkin::none
                  : certificate.slim         ? CertificateSkin::slim
                                             : CertificateSkin::classic;
    result.cape = !certificate.capeId.empty();
    return prep;
}

}  // namespace launcher
