// The certificate job against the real stand-in service: the format step-down when the service
// refuses newer formats, the identity key of the game folder, a banned account, the skin and cape
// pictures put into the game folder, and the refresh outcomes that decide everything.
#include <gtest/gtest.h>

#include <filesystem>

#include "account/account_store.h"
#include "account/certificate.h"
#include "account/identity.h"
#include "account/skin.h"
#include "base/files.h"
#include "base/image.h"
#include "base/log.h"
#include "crypto/encoding.h"
#include "launch/certificate_job.h"
#include "launch/game_launch.h"
#include "support/signed_in.h"

namespace launcher::testing {
namespace {

namespace fs = std::filesystem;

// A 64x64 skin whose colours depend on `tag`.
std::string skinPng(std::uint8_t tag) {
    std::vector<std::uint8_t> rgba(64 * 64 * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<std::uint8_t>(i * 7 + tag);
    return encodePng(64, 64, rgba.data());
}

class CertificateJob : public SignedInTest {
protected:
    // Starts the service issuing formats up to `maxFormat`, signs "Ada_Brick" in (born early
    // enough for every service) and saves the login.
    void startService(int maxFormat) {
        signIn({"--max-cert-format", std::to_string(maxFormat)});
        ASSERT_FALSE(service
                         .admin(*http, "POST", "/admin/accounts",
                                {{"name", "Ada_Brick"}, {"birth_date", "2001-02-03"}})
                         .is_null());
        saveLogin();
    }

    LaunchPrep run(int format) {
        CertificateJobInput input;
        input.accountFile = accountFile;
        input.format = format;
        input.gameFolder = gameFolder;
        input.dataFolder = dataFolder;
        input.version = "1.2.58";
        return runCertificateJob(box, *client, input);
    }

    fs::path dataFolder = dir / "data";
    fs::path gameFolder = dir / "game";
};

TEST_F(CertificateJob, StepsDownToTheFormatsTheServiceIssues) {
    // (what the game reads, the newest the service issues) -> the format got, skins and capes
    // unknown.
    const struct {
        int wanted, issued, got;
        bool skinsUnknown, capesUnknown;
    } cases[] = {{3, 3, 3, false, false}, {3, 2, 2, false, true},  {3, 1, 1, true, true},
                 {2, 1, 1, true, false},  {2, 3, 2, false, false}, {1, 1, 1, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.wanted) + " from a service of " + std::to_string(c.issued));
        service.stop();
        startService(c.issued);
        const LaunchPrep prep = run(c.wanted);
        ASSERT_EQ(prep.certificateOutcome.kind, ApiErrorKind::Ok)
            << prep.certificateOutcome.description;
        EXPECT_EQ(prep.certificateOutcome.format, c.got);
        EXPECT_EQ(prep.skinsUnknown, c.skinsUnknown);
        EXPECT_EQ(prep.capesUnknown, c.capesUnknown);
        EXPECT_EQ(prep.certificateOutcome.playerName, "Ada_Brick");
        EXPECT_EQ(prep.certificateOutcome.validHours, 24);
        EXPECT_EQ(prep.version, "1.2.58");
        EXPECT_TRUE(prep.fatalProblem.empty());
        EXPECT_FALSE(prep.banned);
        // One request per format tried, newest first.
        EXPECT_EQ(countOf("POST /v1/session/certificate"), c.wanted - c.got + 1);
        EXPECT_EQ(countOf("POST /v1/auth/refresh"), 1);
        // Friends and chat were asked for and given.
        EXPECT_TRUE(prep.social.tried);
        EXPECT_EQ(prep.social.kind, ApiErrorKind::Ok);
        EXPECT_FALSE(prep.socialToken.empty());

        // The certificate names the key of the game folder's identity file, which only its
        // owner may read; the same identity is used at the next start.
        PlayerCertificate certificate;
        ASSERT_TRUE(readCertificate(prep.certificate, certificate));
        KeyPair identity;
        std::string identityError;
        ASSERT_TRUE(loadOrMakeIdentity(gameFolder, identity, identityError)) << identityError;
        EXPECT_EQ(certificate.identityKey, identity.publicKey);
        EXPECT_EQ(fileMode(gameFolder / "identity.key"), 0600u);
        // The rotated refresh token reached the box and the file.
        EXPECT_NE(box.read().refreshToken, tokens.refreshToken);
        EXPECT_EQ(loadAccount(accountFile).tokens.refreshToken, box.read().refreshToken);
    }
}

TEST_F(CertificateJob, ABannedAccountStillGetsItsFriendsAndChatLogin) {
    startService(3);
    ASSERT_FALSE(
        service.admin(*http, "POST", "/admin/accounts", {{"name", "Ada_Brick"}, {"banned", true}})
            .is_null());
    const LaunchPrep prep = run(3);
    EXPECT_TRUE(prep.banned);
    EXPECT_EQ(prep.certificateOutcome.kind, ApiErrorKind::Other);
    EXPECT_TRUE(prep.certificate.empty());
    EXPECT_TRUE(prep.social.tried);
    EXPECT_EQ(prep.social.kind, ApiErrorKind::Ok);
    EXPECT_FALSE(prep.socialToken.empty());
    // A ban is not a reason to step down the format.
    EXPECT_EQ(countOf("POST /v1/session/certificate"), 1);
}

TEST_F(CertificateJob, TheSkinComesFromTheDataFolderAndTheCapeFromTheService) {
    startService(3);
    SkinInfo worn;
    const std::string png = skinPng(3);
    ASSERT_EQ(client->uploadSkin(box.read().accessToken, png, true, worn).kind, ApiErrorKind::Ok);
    std::vector<CapeInfo> capes;
    std::string wearing;
    ASSERT_EQ(client->getCapes(box.read().accessToken, capes, wearing).kind, ApiErrorKind::Ok);
    ASSERT_FALSE(capes.empty());
    ASSERT_EQ(client->wearCape(box.read().accessToken, capes[0].id).kind, ApiErrorKind::Ok);
    // The skin page has the skin in the data folder's cache already.
    std::string reason;
    ASSERT_TRUE(storePicture(kSkinPicture, dataFolder, worn.id, png, reason)) << reason;
    clearRequests();

    const LaunchPrep prep = run(3);
    ASSERT_EQ(prep.certificateOutcome.kind, ApiErrorKind::Ok);
    EXPECT_EQ(prep.certificateOutcome.skin, CertificateSkin::slim);
    EXPECT_TRUE(prep.certificateOutcome.cape);
    EXPECT_TRUE(prep.skinProblem.empty()) << prep.skinProblem;
    EXPECT_TRUE(prep.capeProblem.empty()) << prep.capeProblem;
    std::string cached;
    EXPECT_TRUE(readCachedPicture(kSkinPicture, gameFolder, worn.id, cached));
    EXPECT_EQ(cached, png);
    EXPECT_TRUE(readCachedPicture(kCapePicture, gameFolder, capes[0].id, cached));
    EXPECT_EQ(countOf("GET /v1/skins/" + worn.id), 0);
    EXPECT_EQ(countOf("GET /v1/capes/" + capes[0].id), 1);

    // The next start finds both in the game folder.
    clearRequests();
    EXPECT_TRUE(run(3).skinProblem.empty());
    EXPECT_EQ(countOf("GET /v1/capes/" + capes[0].id), 0);

    // A damaged game-folder skin and no copy in the data folder: downloaded again.
    fs::remove(pictureFile(kSkinPicture, dataFolder, worn.id));
    writeFile(pictureFile(kSkinPicture, gameFolder, worn.id), "damaged");
    clearRequests();
    EXPECT_TRUE(run(3).skinProblem.empty());
    EXPECT_EQ(countOf("GET /v1/skins/" + worn.id), 1);
    EXPECT_EQ(readFile(pictureFile(kSkinPicture, gameFolder, worn.id)), png);

    // A skin the service can't send: a problem for the log, and the game starts all the same.
    writeFile(pictureFile(kSkinPicture, gameFolder, worn.id), "damaged");
    ASSERT_FALSE(service
                     .admin(*http, "POST", "/admin/misbehaviour",
                            {{"path", "/v1/skins/" + worn.id}, {"status", 404}})
                     .is_null());
    const LaunchPrep missing = run(3);
    EXPECT_EQ(missing.certificateOutcome.kind, ApiErrorKind::Ok);
    EXPECT_EQ(missing.skinProblem, "Could not get your skin (the game shows the default one)");
}

TEST_F(CertificateJob, TheRefreshDecidesEverything) {
    startService(3);
    // A refused login: the box and the file are emptied, nothing else is asked.
    ASSERT_FALSE(service
                     .admin(*http, "POST", "/admin/misbehaviour",
                            {{"path", "/v1/auth/refresh"},
                             {"status", 400},
                             {"times", 1},
                             {"body", {{"error", "invalid_grant"}}}})
                     .is_null());
    LaunchPrep prep = run(3);
    EXPECT_EQ(prep.certificateOutcome.kind, ApiErrorKind::LoginExpired);
    EXPECT_EQ(prep.certificateOutcome.description, "Your login has expired. Please log in again.");
    EXPECT_FALSE(prep.social.tried);
    EXPECT_TRUE(box.read().refreshToken.empty());
    EXPECT_FALSE(fs::exists(accountFile));
    EXPECT_FALSE(fs::exists(gameFolder / "identity.key"));
    EXPECT_EQ(countOf("POST /v1/session/certificate"), 0);

    // The service gone: unreachable, and the saved login stays.
    box.write(tokens);
    std::string error;
    ASSERT_TRUE(saveAccount(accountFile, tokens, error)) << error;
    service.stop();
    prep = run(3);
    EXPECT_EQ(prep.certificateOutcome.kind, ApiErrorKind::Unreachable);
    EXPECT_FALSE(prep.social.tried);
    EXPECT_TRUE(fs::exists(accountFile));
    EXPECT_EQ(box.read().refreshToken, tokens.refreshToken);
}

TEST_F(CertificateJob, ARefreshedLoginThatCannotBeSavedSaysWhyInTheLog) {
    startService(3);
    // A folder where the save writes its temporary file: the rotated login cannot be written.
    fs::path temporary = accountFile;
    temporary += ".tmp";
    fs::create_directories(temporary);
    const LaunchPrep prep = run(3);
    EXPECT_EQ(prep.certificateOutcome.kind, ApiErrorKind::Ok);
    EXPECT_NE(box.read().refreshToken, tokens.refreshToken);
    EXPECT_EQ(loadAccount(accountFile).tokens.refreshToken, tokens.refreshToken);

    LauncherLog log;
    LaunchState state;
    applyLaunchPrep(state, prep, log, 0, "");
    EXPECT_NE(log.allText().find(
                  "Could not save the login to " + accountFile.string() +
                  ": could not write a temporary file: " + std::generic_category().message(EEXIST) +
                  " (it lasts for this run only)"),
              std::string::npos)
        << log.allText();
}

TEST_F(CertificateJob, AnIdentityThatCannotBeWrittenStopsTheStart) {
    startService(3);
    writeFile(gameFolder, "a file where the game folder should be");
    const LaunchPrep prep = run(3);
    EXPECT_EQ(
        prep.fatalProblem,
        "Could not read or make " + (gameFolder / "identity.key").string() +
            ": could not write a temporary file: " + std::generic_category().message(ENOTDIR));
    EXPECT_TRUE(prep.certificate.empty());
    EXPECT_EQ(countOf("POST /v1/session/certificate"), 0);
}

}  // namespace
}  // namespace launcher::testing
