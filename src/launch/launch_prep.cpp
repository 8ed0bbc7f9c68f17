/*
 * Turns the finished certificate job's findings into log lines, launch state changes and one
 * decision about how to go on. applyLaunchPrep reports the problems that don't stop a launch, then
 * gives up on a fatal one, then hands the social result to logSocialOutcome, and last picks the
 * action from the certificate result. Nothing here starts the game: the caller acts on the
 * returned PrepDecision, while failures have already been written to the LaunchState.
 */
#include "launch/launch_prep.h"

#include "base/log.h"
#include "launch/game_launch.h"

namespace launcher {

namespace {

// The birth date flag is set only by the 403 refusal and cleared only by a successful login; every
// other outcome leaves it as it was.
void logSocialOutcome(LaunchState& state, const SocialOutcome& social, LauncherLog& log,
                      std::int64_t now, std::string_view webSiteName) {
    if (!social.tried) return;
    if (social.kind == ApiErrorKind::Ok) {
        state.friendsNeedBirthDate = false;
        std::string line = "Got a login for friends and chat";
        // Adding half an hour rounds to the nearest hour: 5400 s left gives 7200 / 3600 = 2 h,
        // while 1799 s gives 0 and the validity is left out.
        std::int64_t hours = (social.expiresAt - now + 1800) / 3600;
        if (hours >= 1) line += " (valid for " + std::to_string(hours) + " h)";
        log.logInfo(line);
    } else if (social.kind == ApiErrorKind::Other &&
               (social.status == 404 || social.status == 405)) {
        log.logInfo("The account server doesn't do friends yet");
    } else if (social.kind == ApiErrorKind::Other && social.status == 403 &&
               social.code == "birth_date_required") {
        state.friendsNeedBirthDate = true;
        log.logInfo("Friends and chat are off in the game: add your date of birth on " +
                    std::string(webSiteName));
    } else {
        log.logError("Could not get a login for friends and chat: " + social.description);
    }
}

// Names only what the format covers: skin from format 2, cape from format 3. Format 3 with 24
// hours, a slim skin and no cape ends in "(valid for 24 h, a slim skin, no cape)".
std::string certificateLine(const CertificateOutcome& outcome) {
    std::string line = "Got a player certificate for " + outcome.playerName + " (valid for " +
                       std::to_string(outcome.validHours) + " h";
    if (outcome.format >= 2) {
        switch (outcome.skin) {
            case CertificateSkin::none:
                line += ", the default skin";
                break;
            case CertificateSkin::classic:
                line += ", a classic skin";
                break;
            case CertificateSkin::slim:
                line += ", a slim skin";
                break;
        }
    }
    if (outcome.format >= 3) line += outcome.cape ? ", a cape" : ", no cape";
    return line + ")";
}

}  // namespace

PrepDecision applyLaunchPrep(LaunchState& state, const LaunchPrep& prep, LauncherLog& log,
                             std::int64_t now, std::string_view webSiteName) {
    if (prep.skinsUnknown) {
        log.logInfo("The account server doesn't know skins yet: playing with the default skin");
    } else if (prep.capesUnknown) {
        log.logInfo("The account server doesn't know capes yet: playing without one");
    }
    if (!prep.skinProblem.empty()) log.logError(prep.skinProblem);
    if (!prep.capeProblem.empty()) log.logError(prep.capeProblem);
    if (!prep.loginProblem.empty()) log.logError(prep.loginProblem);

    // Starts out as failed with empty strings, so the branches that call launchFailed can return
    // it untouched.
    PrepDecision decision;
    if (!prep.fatalProblem.empty()) {
        launchFailed(state, log, prep.fatalProblem);
        return decision;
    }

    logSocialOutcome(state, prep.social, log, now, webSiteName);

    const CertificateOutcome& outcome = prep.certificateOutcome;
    if (outcome.kind == ApiErrorKind::Ok) {
        log.logInfo(certificateLine(outcome));
        decision.action = PrepAction::start;
        decision.certificate = prep.certificate;
        decision.socialToken = prep.socialToken;
    } else if (outcome.kind == ApiErrorKind::Unreachable) {
        // Comes before the ban test, so an unreachable server means an offline start, and no
        // social token is passed on.
        log.logInfo("Can't reach the account server: playing offline (online servers will refuse)");
        decision.action = PrepAction::startOffline;
    } else if (prep.banned) {
        log.logInfo(
            "Your account is banned from multiplayer servers: playing without a certificate "
            "(singleplayer only)");
        // The certificate stays empty, but the social token still goes along.
        decision.action = PrepAction::start;
        decision.socialToken = prep.socialToken;
    } else if (outcome.kind == ApiErrorKind::LoginExpired) {
        decision.action = PrepAction::loginExpired;
        decision.signInMessage = outcome.description;
        state.status = "Your login has expired: log in again";
        state.phase = LaunchPhase::idle;
        log.logError(state.status);
    } else {
        launchFailed(state, log, "Could not get a player certificate: " + outcome.description);
    }
    return decision;
}

}  // namespace launcher
