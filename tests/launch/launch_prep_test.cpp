/*
 * Checks how applyLaunchPrep turns the gathered results of a launch's preparation into a decision,
 * log lines and changes to the launch state. The tests start from one prep in which everything
 * succeeded, change some of its fields, apply it with a fresh log and a fixed clock value, and
 * compare the log's texts. Where the phase or status is checked, beginLaunch runs first: it puts
 * the state into preparing, and applyLaunchPrep leaves it there or returns it to idle. The
 * expected lines also fix the order of the steps: skin and cape notices, a fatal problem, the
 * social login, then the certificate.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/log.h"
#include "launch/game_launch.h"
#include "launch/launch_prep.h"

namespace launcher {
namespace {

// The texts of the log's lines, without their time stamps, with "E " before error lines.
std::vector<std::string> lines(const LauncherLog& log) {
    std::vector<std::string> out;
    for (const LogLine& line : log.logSnapshot().lines) {
        // The stamp is cut by length, the first 11 characters, without looking at them. A text of
        // 11 characters or fewer is kept whole, so substr can't start past its end.
        std::string text = line.text.size() > 11 ? line.text.substr(11) : line.text;
        out.push_back((line.kind == LogKind::error ? "E " : "") + text);
    }
    return out;
}

// The two result kinds are not set here, so the tests rely on their defaults meaning success. With
// a clock of 1000 the social login has 7200 - 1000 = 6200 s left, which the log shows as 2 h.
LaunchPrep successfulPrep() {
    LaunchPrep prep;
    prep.version = "1.3.0";
    prep.certificate = "CERT";
    prep.socialToken = "SOCIAL";
    prep.certificateOutcome.playerName = "Pia";
    prep.certificateOutcome.validHours = 24;
    prep.certificateOutcome.format = 3;
    prep.certificateOutcome.skin = CertificateSkin::slim;
    prep.certificateOutcome.cape = true;
    prep.social.tried = true;
    prep.social.expiresAt = 1000 + 2 * 3600 - 1000;  // 1 h 43 min from now rounds to 2 h
    return prep;
}

TEST(LaunchPrep, SuccessStartsWithCertificateAndSocialToken) {
    LauncherLog log;
    LaunchState state;
    // Left over from an earlier launch: a successful social login must end with this flag cleared.
    state.friendsNeedBirthDate = true;
    beginLaunch(state, "1.3.0");
    PrepDecision decision = applyLaunchPrep(state, successfulPrep(), log, 1000, "example.org");
    EXPECT_EQ(decision.action, PrepAction::start);
    EXPECT_EQ(decision.certificate, "CERT");
    EXPECT_EQ(decision.socialToken, "SOCIAL");
    EXPECT_FALSE(state.friendsNeedBirthDate);
    EXPECT_EQ(lines(log), (std::vector<std::string>{
                              "Got a login for friends and chat (valid for 2 h)",
                              "Got a player certificate for Pia (valid for 24 h, a slim skin, "
                              "a cape)"}));
}

// The format decides which details the line may mention: format 1 names neither skin nor cape even
// though both are set, format 2 adds the skin but ignores the cape, and format 3 adds both.
TEST(LaunchPrep, CertificateLineByFormat) {
    struct Case {
        int format;
        CertificateSkin skin;
        bool cape;
        std::string tail;
    } cases[] = {
        {1, CertificateSkin::slim, true, ")"},
        {2, CertificateSkin::none, true, ", the default skin)"},
        {2, CertificateSkin::classic, false, ", a classic skin)"},
        {3, CertificateSkin::classic, false, ", a classic skin, no cape)"},
    };
    for (const Case& c : cases) {
        LauncherLog log;
        LaunchState state;
        LaunchPrep prep = successfulPrep();
        // Without a tried social login no line is logged for it, which leaves the certificate line
        // alone in the log.
        prep.social.tried = false;
        prep.certificateOutcome.format = c.format;
        prep.certificateOutcome.skin = c.skin;
        prep.certificateOutcome.cape = c.cape;
        applyLaunchPrep(state, prep, log, 0, "");
        EXPECT_EQ(lines(log), std::vector<std::string>{
                                  "Got a player certificate for Pia (valid for 24 h" + c.tail});
    }
}

// Validity is rounded to whole hours: 600 s gives 0 and the bracket is dropped, 1800 s gives 1 h.
// A 404 means "no friends yet" just for kind Other, since the same status with RateLimited is an
// error, and a 403 asks for the birth date just with its own code.
TEST(LaunchPrep, SocialOutcomes) {
    struct Case {
        ApiErrorKind kind;
        int status;
        std::string code;
        std::int64_t expiresIn;
        std::string line;
        bool needBirthDate;
    } cases[] = {
        {ApiErrorKind::Ok, 200, "", 600, "Got a login for friends and chat", false},
        {ApiErrorKind::Ok, 200, "", 1800, "Got a login for friends and chat (valid for 1 h)",
         false},
        {ApiErrorKind::Other, 404, "", 0, "The account server doesn't do friends yet", false},
        {ApiErrorKind::Other, 405, "", 0, "The account server doesn't do friends yet", false},
        {ApiErrorKind::Other, 403, "birth_date_required", 0,
         "Friends and chat are off in the game: add your date of birth on example.org", true},
        {ApiErrorKind::Other, 403, "forbidden", 0,
         "E Could not get a login for friends and chat: Nope.", false},
        {ApiErrorKind::RateLimited, 404, "", 0,
         "E Could not get a login for friends and chat: Nope.", false},
    };
    for (const Case& c : cases) {
        LauncherLog log;
        LaunchState state;
        LaunchPrep prep = successfulPrep();
        prep.social.kind = c.kind;
        prep.social.status = c.status;
        prep.social.code = c.code;
        prep.social.description = "Nope.";
        prep.social.expiresAt = 5000 + c.expiresIn;
        applyLaunchPrep(state, prep, log, 5000, "example.org");
        // The social line comes first and the certificate line second. The assertion also guards
        // the index below.
        ASSERT_EQ(lines(log).size(), 2u);
        EXPECT_EQ(lines(log)[0], c.line);
        EXPECT_EQ(state.friendsNeedBirthDate, c.needBirthDate);
    }
}

// The order of the checks matters when several apply: an unreachable server means offline play
// even for a banned account, and a ban outranks an expired login. A banned player still starts
// with the social token, while offline play drops it.
TEST(LaunchPrep, CertificateFailures) {
    struct Case {
        ApiErrorKind kind;
        bool banned;
        PrepAction action;
        std::string socialToken;
        std::string line;
        std::string status;
    } cases[] = {
        {ApiErrorKind::Unreachable, true, PrepAction::startOffline, "",
         "Can't reach the account server: playing offline (online servers will refuse)", ""},
        {ApiErrorKind::Other, true, PrepAction::start, "SOCIAL",
         "Your account is banned from multiplayer servers: playing without a certificate "
         "(singleplayer only)",
         ""},
        {ApiErrorKind::LoginExpired, true, PrepAction::start, "SOCIAL",
         "Your account is banned from multiplayer servers: playing without a certificate "
         "(singleplayer only)",
         ""},
        {ApiErrorKind::LoginExpired, false, PrepAction::loginExpired, "",
         "E Your login has expired: log in again", "Your login has expired: log in again"},
        {ApiErrorKind::Other, false, PrepAction::failed, "",
         "E Could not get a player certificate: Server said no.",
         "Could not get a player certificate: Server said no."},
    };
    for (const Case& c : cases) {
        LauncherLog log;
        LaunchState state;
        beginLaunch(state, "1.3.0");
        LaunchPrep prep = successfulPrep();
        prep.social.tried = false;
        prep.banned = c.banned;
        // The prep still holds "CERT" from successfulPrep, so the empty certificate expected below
        // shows that a failed outcome keeps it out of the decision.
        prep.certificateOutcome.kind = c.kind;
        prep.certificateOutcome.description = "Server said no.";
        PrepDecision decision = applyLaunchPrep(state, prep, log, 0, "");
        EXPECT_EQ(decision.action, c.action) << c.line;
        EXPECT_EQ(decision.certificate, "");
        EXPECT_EQ(decision.socialToken, c.socialToken);
        EXPECT_EQ(lines(log), std::vector<std::string>{c.line});
        EXPECT_EQ(state.status, c.status);
        // The two outcomes that stop the launch return the phase to idle and leave their message
        // in the status. The others stay in preparing with an empty status.
        bool stopped = c.action == PrepAction::failed || c.action == PrepAction::loginExpired;
        EXPECT_EQ(state.phase, stopped ? LaunchPhase::idle : LaunchPhase::preparing);
        if (c.action == PrepAction::loginExpired) {
            // The server's own text travels in the decision, while the log and the status carry
            // the fixed sentence.
            EXPECT_EQ(decision.signInMessage, "Server said no.");
        }
    }
}

TEST(LaunchPrep, NoticesAndFatalProblem) {
    LauncherLog log;
    LaunchState state;
    beginLaunch(state, "1.3.0");
    LaunchPrep prep = successfulPrep();
    prep.skinsUnknown = true;
    prep.capesUnknown = true;  // the skin notice covers both
    prep.skinProblem = "Your skin could not be fetched.";
    prep.capeProblem = "Your cape could not be fetched.";
    prep.fatalProblem = "The identity key could not be read.";
    PrepDecision decision = applyLaunchPrep(state, prep, log, 0, "");
    // The fatal problem wins although certificate and social login both succeeded, and neither of
    // them gets a log line.
    EXPECT_EQ(decision.action, PrepAction::failed);
    EXPECT_EQ(lines(log),
              (std::vector<std::string>{
                  "The account server doesn't know skins yet: playing with the default skin",
                  "E Your skin could not be fetched.", "E Your cape could not be fetched.",
                  "E The identity key could not be read."}));
    EXPECT_EQ(state.phase, LaunchPhase::idle);
    EXPECT_EQ(state.status, "The identity key could not be read.");

    LauncherLog capes;
    // A fresh prep clears skinsUnknown, so the cape notice is no longer covered by the skin
    // notice.
    prep = successfulPrep();
    prep.social.tried = false;
    prep.capesUnknown = true;
    applyLaunchPrep(state, prep, capes, 0, "");
    EXPECT_EQ(lines(capes)[0], "The account server doesn't know capes yet: playing without one");
}

}  // namespace
}  // namespace launcher
