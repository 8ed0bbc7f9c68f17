#include "launch/certificate_job.h"

#include "account/account_store.h"
#include "account/certificate.h"
#include "account/identity.h"
#include "account/skin.h"
#include "base/files.h"

namespace launcher {

namespace {

// Up to three leading numbers a.b.c of a version text (a missing third number is 0); fewer than
// two numbers give false. A number takes no more digits once it has reached 100000.
bool leadingNumbers(const std::string& version, long numbers[3]) {
    int count = 0;
    std::size_t i = 0;
    numbers[0] = numbers[1] = numbers[2] = 0;
    while (count < 3 && i < version.size() && version[i] >= '0' && version[i] <= '9') {
        long value = 0;
        while (i < version.size() && version[i] >= '0' && version[i] <= '9') {
            if (value < 100000) value = value * 10 + (version[i] - '0');
            ++i;
        }
        numbers[count++] = value;
        if (i < version.size() && version[i] == '.') {
            ++i;
        } else {
            break;
        }
    }
    return count >= 2;
}

// Puts the picture of `id` into the game folder's cache: already there, copied from the data
// folder's cache, or downloaded. False when none worked; `reason` then holds the store's reason,
// if it gave one.
using ReadCached = bool (*)(const std::filesystem::path&, std::string_view, std::string&);
using Store = bool (*)(const std::filesystem::path&, std::string_view, std::string_view,
                       std::string&);
template <typename Download>
bool providePicture(const std::string& id, const CertificateJobInput& input, ReadCached readCached,
                    Store store, Download download, std::string& reason) {
    std::string png;
    if (readCached(input.gameFolder, id, png)) return true;
    if (readCached(input.dataFolder, id, png)) return store(input.gameFolder, id, png, reason);
    if (download(id, png).kind != ApiErrorKind::Ok) return false;
    return store(input.gameFolder, id, png, reason);
}

std::string problemText(const char* start, const std::string& reason, const char* end) {
    return std::string(start) + (reason.empty() ? std::string() : ": " + reason) + end;
}

}  // namespace

int certificateFormatFor(const std::string& version,
                         const std::vector<InstalledVersion>& installed) {
    std::int32_t protocol = 0;
    for (const InstalledVersion& v : installed) {
        if (v.version == version) {
            protocol = v.protocol;
            break;
        }
    }
    if (protocol > 0) return protocol >= 58 ? 3 : protocol >= 37 ? 2 : 1;
    long n[3];
    if (!leadingNumbers(version, n)) return 1;
    const long a = n[0], b = n[1], c = n[2];
    if (a >= 2 || (a == 1 && b >= 3) || (a == 1 && b == 2 && c >= 58)) return 3;
    if ((a == 1 && b == 2) || (a == 1 && b == 1 && c >= 37)) return 2;
    return 1;
}

LaunchPrep runCertificateJob(AccountBox& box, const AccountClient& client,
                             const CertificateJobInput& input) {
    LaunchPrep prep;
    prep.version = input.version;

    // The refresh decides everything: offline, back to the sign-in screen, or on.
    RefreshResult refreshed = refreshLogin(box, client, input.accountFile);
    ApiError outcome = refreshed.error;
    if (refreshed.superseded) {
        // A logout or another sign-in replaced the login this start began with.
        outcome.kind = ApiErrorKind::LoginExpired;
    }
    const std::string accessToken = refreshed.tokens.accessToken;

    int format = input.format;
    bool asked = false;
    if (outcome.kind == ApiErrorKind::Ok) {
        KeyPair identity;
        if (!loadOrMakeIdentity(input.gameFolder, identity)) {
            prep.fatalProblem =
                "Could not read or make " + toUtf8(input.gameFolder / kIdentityFileName);
        } else {
            asked = true;
            for (;;) {
                prep.certificate.clear();
                outcome = client.requestCertificate(accessToken, identity.publicKey, format,
                                                    prep.certificate);
                if (format > 1 && outcome.kind == ApiErrorKind::Other && outcome.status == 400) {
                    --format;
                    continue;
                }
                break;
            }
            if (outcome.kind != ApiErrorKind::Ok) prep.certificate.clear();
        }
        wipe(&identity, sizeof identity);
    }
    prep.skinsUnknown = asked && input.format >= 2 && format == 1;
    prep.capesUnknown = asked && input.format == 3 && format <= 2;
    prep.banned = outcome.kind == ApiErrorKind::Other && outcome.status == 403 &&
                  outcome.code == "banned_from_servers";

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
    if (!certificate.skinId.empty()) {
        std::string reason;
        const auto download = [&](const std::string& id, std::string& png) {
            return client.getSkinPng(id, png);
        };
        if (!providePicture(certificate.skinId, input, readCachedSkin, storeSkin, download,
                            reason)) {
            prep.skinProblem =
                problemText("Could not get your skin", reason, " (the game shows the default one)");
        }
    }
    if (!certificate.capeId.empty()) {
        std::string reason;
        const auto download = [&](const std::string& id, std::string& png) {
            return client.getCapePng(id, png);
        };
        if (!providePicture(certificate.capeId, input, readCachedCape, storeCape, download,
                            reason)) {
            prep.capeProblem =
                problemText("Could not get your cape", reason, " (the game shows none)");
        }
    }
    result.playerName = certificate.name;
    result.validHours = (certificate.expiresAt - certificate.issuedAt) / 3600;
    result.format = certificate.version;
    result.skin = certificate.skinId.empty() ? CertificateSkin::none
                  : certificate.slim         ? CertificateSkin::slim
                                             : CertificateSkin::classic;
    result.cape = !certificate.capeId.empty();
    return prep;
}

}  // namespace launcher
