// What the certificate job hands to its completion, and how the completion decides the start.
#pragma once

#include <cstdint>

#include <string>
#include <string_view>
#include "account/account_client.h"

namespace launcher {

class LauncherLog;
struct LaunchState;

enum class CertificateSkin : std::uint8_t { none = 0, classic = 1, slim = 2 };

struct SocialOutcome {
    bool tried = false;
    ApiErrorKind kind = ApiErrorKind::Ok;
    std::int32_t status = 0;     // HTTP status, 0 when there was none
    std::string code;            // the reply's error code
    std::string description;     // the player-facing description of a failure
    std::int64_t expiresAt = 0;  // Unix seconds, on success
};

struct CertificateOutcome {
    ApiErrorKind kind = ApiErrorKind::Ok;
    std::string description;  // the player-facing description of a failure
    // On success:
    std::string playerName;
    std::int64_t validHours = 0;
    int format = 1;  // 1, 2 or 3
    CertificateSkin skin = CertificateSkin::none;
    bool cape = false;
};

struct LaunchPrep {
    bool skinsUnknown = false;  // the account service has no skin support
    bool capesUnknown = false;  // ... no cape support
    std::string skinProblem;
    std::string capeProblem;
    std::string loginProblem;  // the refreshed login could not be saved (unsavedLoginText)
    std::string fatalProblem;  // stops the launch, for example an unreadable identity key
    SocialOutcome social;
    CertificateOutcome certificateOutcome;
    bool banned = false;  // the account may not use multiplayer servers
    std::string version;
    std::string certificate;  // for BRICKWALD_CERT, or empty
    std::string socialToken;  // for BRICKWALD_SOCIAL, or empty
};

enum class PrepAction {
    start,         // startGame with the decision's certificate and social token
    startOffline,  // clear the online flag, sign-in state saved-offline, then startGame without
    failed,        // launchFailed was called
    loginExpired   // signed out; show signInMessage (as a notice) and the sign-in overlay,
                   // set playAfterSignIn; the launch state is already idle with its status
};

struct PrepDecision {
    PrepAction action = PrepAction::failed;
    std::string certificate;
    std::string socialToken;
    std::string signInMessage;
};

// The certificate job's completion: logs the outcome, sets friendsNeedBirthDate and, for the
// failures, the launch state; says how to go on. `now` is Unix seconds; `webSiteName` is the
// project's web site as it appears in messages.
PrepDecision applyLaunchPrep(LaunchState& state, const LaunchPrep& prep, LauncherLog& log,
                             std::int64_t now, std::string_view webSiteName);

}  // namespace launcher
