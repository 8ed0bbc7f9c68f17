// A signed-in launcher against the real stand-in service: token refresh, expiry, rate limits,
// player certificates, friends and chat, skins and capes, and signing out, all through the
// launcher's AccountClient.
#include <gtest/gtest.h>

#include "account/certificate.h"
#include "account/skin.h"
#include "support/signed_in.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

namespace launcher::testing {
namespace {

// Takes one login through refresh, expiry, refusals and sign-out, and checks both the service's
// answer and what AccountClient makes of it: the kind, the status, the code and the sentence for
// the player. The SignedIn fixture signs in before each test and leaves `tokens`, `client` and
// `service` ready; tests then move the service's clock, add refusals or change the account through
// admin requests. Picture ids are worked out here from the decoded pixels, so the ids the service
// gives are compared with an independent result. The last test starts its own service because it
// needs one that issues format 1 only.
constexpr const char* kLoginExpiredText = "Your login has expired. Please log in again.";

// The id of a 64x64 skin: the first 32 bytes of the SHA-512 of its pixels with the base layers
// made opaque, as the launcher checks a downloaded picture.
std::string skinIdOf64(const std::string& png) {
    int width = 0, height = 0, channels = 0;
    // The final 4 asks for four bytes a pixel whatever the file holds, which the index arithmetic
    // below relies on; `channels` only reports what the file had.
    stbi_uc* pixels =
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()),
                              static_cast<int>(png.size()), &width, &height, &channels, 4);
    // The size check also protects the fixed 64 * 64 * 4 copy below from reading past a smaller
    // picture. The empty result matches no real id, so the caller's comparison fails.
    if (!pixels || width != 64 || height != 64) {
        stbi_image_free(pixels);
        return {};
    }
    std::string rgba(reinterpret_cast<const char*>(pixels), 64 * 64 * 4);
    stbi_image_free(pixels);
    // Sets the alpha byte over a rectangle whose bounds are inclusive. Pixel (31, 15) is number 15
    // * 64 + 31 = 991, so its alpha is byte 991 * 4 + 3 = 3967.
    auto opaque = [&](int x0, int x1, int y0, int y1) {
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x)
                rgba[static_cast<std::size_t>((y * 64 + x) * 4 + 3)] = static_cast<char>(255);
        }
    };
    // Outside these three rectangles the alpha is kept: the right half of the top 16 rows, rows 32
    // to 47, and the outer 16 columns on each side of the last 16 rows. Transparency there changes
    // the id, inside them it doesn't.
    opaque(0, 31, 0, 15);
    opaque(0, 63, 16, 31);
    opaque(16, 47, 48, 63);
    const Sha512Digest digest = sha512(rgba);
    // 32 bytes make an id of 64 hex digits.
    return toHex(Bytes(digest.data(), 32));
}

// The id of a cape: the digest of the scale byte, the frames byte and each frame's 22x17 area
// (times the scale) with alpha 255, as the launcher checks a downloaded cape.
std::string capeIdOf(const std::string& png) {
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels =
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()),
                              static_cast<int>(png.size()), &width, &height, &channels, 4);
    const int scale = width / 64;
    // The scale is tested before the remainder is taken, since a width under 64 gives scale 0 and
    // a division by zero.
    if (!pixels || scale < 1 || height % (32 * scale) != 0) {
        stbi_image_free(pixels);
        return {};
    }
    // Frames are stacked downwards, each 32 rows times the scale: a 64x64 picture has scale 1 and
    // 2 frames, a 128x64 one scale 2 and 1 frame.
    const int frames = height / (32 * scale);
    // The braces make a string of exactly these two bytes. Leading with them gives equal pixels
    // another id when the scale or the frame count differs.
    std::string bytes = {static_cast<char>(scale), static_cast<char>(frames)};
    for (int f = 0; f < frames; ++f) {
        for (int r = 0; r < 17 * scale; ++r) {
            // Skips the whole frames before this one, including the rows that are not hashed: at
            // scale 1, row 0 of frame 1 is picture row 32.
            const stbi_uc* row = pixels + static_cast<std::size_t>(f * 32 * scale + r) * width * 4;
            for (int x = 0; x < 22 * scale; ++x) {
                // Copies red, green and blue only, then adds its own alpha, so the picture's
                // transparency has no effect on the id. A frame at scale 1 adds 22 * 17 * 4 = 1496
                // bytes.
                bytes.append(reinterpret_cast<const char*>(row + x * 4), 3);
                bytes += static_cast<char>(255);
            }
        }
    }
    stbi_image_free(pixels);
    const Sha512Digest digest = sha512(bytes);
    return toHex(Bytes(digest.data(), 32));
}

// Each test gets a login and an identity key of its own, so a moved clock, a ban or a sign-out
// ends with the test that caused it.
class SignedIn : public SignedInTest {
protected:
    void SetUp() override {
        signIn({"--state", (dir / "state").string()});
        identity = newKeyPair();  // the identity key of the game folder
    }

    const AccountClient& api() const { return *client; }

    KeyPair identity;
};

TEST_F(SignedIn, RefreshRotatesAndTheOldRefreshTokenEndsTheLogin) {
    // refreshTokens writes the new tokens into its argument, so a copy is passed and `tokens`
    // keeps the old pair for the comparisons and for the second attempt.
    AccountTokens refreshed = tokens;
    const ApiError first = api().refreshTokens(refreshed);
    ASSERT_EQ(first.kind, ApiErrorKind::Ok) << userMessage(first);
    EXPECT_NE(refreshed.refreshToken, tokens.refreshToken);
    EXPECT_NE(refreshed.accessToken, tokens.accessToken);
    EXPECT_EQ(refreshed.accountName, "Ada_Brick");
    EXPECT_EQ(refreshed.accountId, tokens.accountId);
    SkinInfo skin;
    EXPECT_EQ(api().getAccount(refreshed.accessToken, skin).kind, ApiErrorKind::Ok);

    // The rotated-away token is refused, and the refusal of a refresh means the login is over;
    // the caller's tokens stay as they were.
    AccountTokens stale = tokens;
    const ApiError refused = api().refreshTokens(stale);
    EXPECT_EQ(refused.kind, ApiErrorKind::LoginExpired);
    // The status alone doesn't decide the kind: this 400 on a refresh is LoginExpired, while the
    // 400 for a bad picture in the skin test is Other.
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.code, "invalid_grant");
    EXPECT_EQ(userMessage(refused), kLoginExpiredText);
    EXPECT_EQ(stale.refreshToken, tokens.refreshToken);
}

TEST_F(SignedIn, AnExpiredAccessTokenIsLoginExpiredUntilRefreshed) {
    // One second more than an hour, enough to end the access token but not the refresh token.
    ASSERT_TRUE(service.advanceClock(*http, 3601));
    SkinInfo skin;
    const ApiError expired = api().getAccount(tokens.accessToken, skin);
    EXPECT_EQ(expired.kind, ApiErrorKind::LoginExpired);
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(userMessage(expired), kLoginExpiredText);
    std::string certificate;
    EXPECT_EQ(api().requestCertificate(tokens.accessToken, identity.publicKey, 3, certificate).kind,
              ApiErrorKind::LoginExpired);

    // The refresh token outlives the access token.
    const ApiError refreshed = api().refreshTokens(tokens);
    ASSERT_EQ(refreshed.kind, ApiErrorKind::Ok) << userMessage(refreshed);
    // `tokens` was refreshed in place just above, so this sends the new access token.
    EXPECT_EQ(api().getAccount(tokens.accessToken, skin).kind, ApiErrorKind::Ok);

    // A refresh token left unused past its lifetime (30 days) ends the login.
    ASSERT_TRUE(service.advanceClock(*http, 31 * 86400));
    EXPECT_EQ(api().refreshTokens(tokens).kind, ApiErrorKind::LoginExpired);
}

TEST_F(SignedIn, RateLimitRulesReadAsRateLimitedWithTheirWait) {
    struct Case {
        const char* path;
        nlohmann::json body;  // null: the rule gives a status only
        int retryAfter;
        const char* text;
    };
    // In turn: the wait as the service gave it, the 60 s used when the reply names none, and
    // 999999 cut down to 86400 s, which is one day. The last body has no error code, so status 429
    // is enough for RateLimited.
    const Case cases[] = {
        {"/v1/auth/refresh",
         {{"error", "rate_limited"}, {"message", "Slow down."}, {"retry_after", 30}},
         30,
         "Too many attempts. Try again in 30 s."},
        {"/v1/auth/refresh", nullptr, 60, "Too many attempts. Try again in 60 s."},
        {"/v1/auth/refresh",
         {{"retry_after", 999999}},
         86400,
         "Too many attempts. Try again in 86400 s."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // "times" 1 uses the rule up in this round, so it can't answer the request of the next
        // case, which goes to the same path.
        nlohmann::json rule = {{"path", c.path}, {"status", 429}, {"times", 1}};
        if (!c.body.is_null()) rule["body"] = c.body;
        misbehave(rule);

        AccountTokens held = tokens;
        const ApiError limited = api().refreshTokens(held);
        EXPECT_EQ(limited.kind, ApiErrorKind::RateLimited);
        EXPECT_EQ(limited.status, 429);
        EXPECT_EQ(limited.retryAfter, c.retryAfter);
        EXPECT_EQ(userMessage(limited), c.text);
        // A rate-limited refresh must leave the tokens alone, because the same refresh token is
        // needed for the next try.
        EXPECT_EQ(held.refreshToken, tokens.refreshToken);
    }
    // Each rule was good for one request; the login is still there.
    EXPECT_EQ(api().refreshTokens(tokens).kind, ApiErrorKind::Ok);
}

TEST_F(SignedIn, SkinUploadResetAndCapes) {
    const std::string png =
        readFile(std::filesystem::path(BRICKWALD_SOURCE_DIR) / "assets" / "skins" / "player.png");
    ASSERT_FALSE(png.empty());

    SkinInfo uploaded;
    ASSERT_EQ(api().uploadSkin(tokens.accessToken, png, true, uploaded).kind, ApiErrorKind::Ok);
    // The id from the service must equal the one computed here from the pixels, otherwise the
    // launcher would turn down the picture when it checks the download.
    EXPECT_EQ(uploaded.id, skinIdOf64(png));
    EXPECT_TRUE(uploaded.slim);
    SkinInfo skin;
    ASSERT_EQ(api().getAccount(tokens.accessToken, skin).kind, ApiErrorKind::Ok);
    EXPECT_EQ(skin.id, uploaded.id);
    EXPECT_TRUE(skin.slim);
    std::string served;
    ASSERT_EQ(api().getPicturePng(kSkinPicture, skin.id, served).kind, ApiErrorKind::Ok);
    // The id covers pixels only, so this asks for more: the service hands back the very file that
    // was uploaded, not a new encoding of it.
    EXPECT_EQ(served, png);

    // Not a picture: refused with the service's sentence.
    const ApiError bad = api().uploadSkin(tokens.accessToken, "not a png", false, uploaded);
    EXPECT_EQ(bad.kind, ApiErrorKind::Other);
    EXPECT_EQ(bad.status, 400);
    EXPECT_EQ(userMessage(bad), "Not a PNG image.");

    std::vector<CapeInfo> capes;
    // Starts with a text that is no valid answer, so the check below fails if getCapes doesn't set
    // it.
    std::string wearing = "unchanged";
    ASSERT_EQ(api().getCapes(tokens.accessToken, capes, wearing).kind, ApiErrorKind::Ok);
    ASSERT_EQ(capes.size(), 2u);
    EXPECT_EQ(wearing, "");
    // The second cape has two frames, so the loop below also covers the id of an animated cape.
    EXPECT_EQ(capes[1].frames, 2);
    ASSERT_EQ(api().wearCape(tokens.accessToken, capes[1].id).kind, ApiErrorKind::Ok);
    ASSERT_EQ(api().getCapes(tokens.accessToken, capes, wearing).kind, ApiErrorKind::Ok);
    EXPECT_EQ(wearing, capes[1].id);
    for (const CapeInfo& cape : capes) {
        std::string capePng;
        ASSERT_EQ(api().getPicturePng(kCapePicture, cape.id, capePng).kind, ApiErrorKind::Ok);
        EXPECT_EQ(capeIdOf(capePng), cape.id) << cape.name;
    }
    // As long as a real id and made of hex digits, so it is refused for being unknown and not for
    // its form.
    const ApiError unknown = api().wearCape(tokens.accessToken, std::string(64, 'a'));
    EXPECT_EQ(unknown.kind, ApiErrorKind::Other);
    EXPECT_EQ(unknown.code, "unknown_cape");

    ASSERT_EQ(api().wearCape(tokens.accessToken, "").kind, ApiErrorKind::Ok);
    ASSERT_EQ(api().getCapes(tokens.accessToken, capes, wearing).kind, ApiErrorKind::Ok);
    EXPECT_EQ(wearing, "");
    ASSERT_EQ(api().resetSkin(tokens.accessToken).kind, ApiErrorKind::Ok);
    ASSERT_EQ(api().getAccount(tokens.accessToken, skin).kind, ApiErrorKind::Ok);
    EXPECT_EQ(skin.id, "");
    // The reset also clears the slim flag that the upload had set.
    EXPECT_FALSE(skin.slim);
}

TEST_F(SignedIn, CertificatesOfEveryFormatCarryTheIdentityAndAppearance) {
    const std::string png =
        readFile(std::filesystem::path(BRICKWALD_SOURCE_DIR) / "assets" / "skins" / "player.png");
    SkinInfo uploaded;
    // The account wears a slim skin and a cape before any certificate is asked for, so whatever a
    // format leaves out is missing because of the format.
    ASSERT_EQ(api().uploadSkin(tokens.accessToken, png, true, uploaded).kind, ApiErrorKind::Ok);
    std::vector<CapeInfo> capes;
    std::string wearing;
    ASSERT_EQ(api().getCapes(tokens.accessToken, capes, wearing).kind, ApiErrorKind::Ok);
    ASSERT_FALSE(capes.empty());
    ASSERT_EQ(api().wearCape(tokens.accessToken, capes[0].id).kind, ApiErrorKind::Ok);
    const std::string skinId = skinIdOf64(png);

    for (int format = 1; format <= 3; ++format) {
        SCOPED_TRACE("format " + std::to_string(format));
        std::string text;
        const ApiError issued =
            api().requestCertificate(tokens.accessToken, identity.publicKey, format, text);
        ASSERT_EQ(issued.kind, ApiErrorKind::Ok) << userMessage(issued);
        PlayerCertificate certificate;
        ASSERT_TRUE(readCertificate(text, certificate));
        EXPECT_EQ(certificate.version, format);
        EXPECT_EQ(certificate.name, "Ada_Brick");
        EXPECT_EQ(certificate.identityKey, identity.publicKey);
        EXPECT_GT(certificate.expiresAt, certificate.issuedAt);
        // Format 1 carries neither picture, format 2 adds the skin and its slim flag, format 3 the
        // cape as well. This is why the certificate job reports capes as unknown after stepping
        // from 3 to 2, and skins too after stepping to 1.
        EXPECT_EQ(certificate.skinId, format >= 2 ? skinId : "");
        EXPECT_EQ(certificate.slim, format >= 2);
        EXPECT_EQ(certificate.capeId, format == 3 ? capes[0].id : "");
    }

    // A banned account gets the refusal the certificate job looks for.
    ASSERT_FALSE(
        service.admin(*http, "POST", "/admin/accounts", {{"name", "Ada_Brick"}, {"banned", true}})
            .is_null());
    std::string text;
    const ApiError banned =
        api().requestCertificate(tokens.accessToken, identity.publicKey, 3, text);
    EXPECT_EQ(banned.kind, ApiErrorKind::Other);
    // The step-down goes on only for status 400, so a 403 keeps a ban from being retried with
    // older formats.
    EXPECT_EQ(banned.status, 403);
    EXPECT_EQ(banned.code, "banned_from_servers");
    EXPECT_EQ(text, "");
}

TEST_F(SignedIn, FriendsAndChatLogin) {
    std::string token;
    std::int64_t expiresAt = 0;
    const ApiError social = api().requestSocialToken(tokens.accessToken, token, expiresAt);
    ASSERT_EQ(social.kind, ApiErrorKind::Ok) << userMessage(social);
    EXPECT_GE(token.size(), 16u);
    // A loose bound, one hour before the access token's own expiry, so the test doesn't fix how
    // long the friends and chat login lasts.
    EXPECT_GT(expiresAt, tokens.expiresAt - 3600);

    // Without a date of birth the service says why, in a sentence for the player.
    ASSERT_FALSE(
        service.admin(*http, "POST", "/admin/accounts", {{"name", "Ada_Brick"}, {"birth_date", ""}})
            .is_null());
    std::string none;
    const ApiError refused = api().requestSocialToken(tokens.accessToken, none, expiresAt);
    EXPECT_EQ(refused.kind, ApiErrorKind::Other);
    EXPECT_EQ(refused.status, 403);
    // A ban is a 403 of kind Other as well, so only the code tells the two refusals apart.
    EXPECT_EQ(refused.code, "birth_date_required");
    EXPECT_EQ(userMessage(refused),
              "Add your date of birth on the web site to use friends and chat.");
    EXPECT_EQ(none, "");
}

TEST_F(SignedIn, SigningOutEndsBothTokens) {
    // Both tokens have to end: a refresh token left alive could still fetch a new access token.
    // The clock isn't moved here, so the LoginExpired answers below come from the sign-out and not
    // from age.
    ASSERT_EQ(api().logout(tokens.accessToken, tokens.refreshToken).kind, ApiErrorKind::Ok);
    SkinInfo skin;
    EXPECT_EQ(api().getAccount(tokens.accessToken, skin).kind, ApiErrorKind::LoginExpired);
    AccountTokens after = tokens;
    EXPECT_EQ(api().refreshTokens(after).kind, ApiErrorKind::LoginExpired);
}

TEST(OlderService, RefusesANewerCertificateFormatSoTheLauncherAsksForAnOlderOne) {
    BRICKWALD_SKIP_WITHOUT_SERVICE();
    TempDir dir;
    ServiceRunner service;
    // The browser sign-in runs without a person because the account is approved automatically. The
    // format limit makes the service refuse 3 and 2.
    ASSERT_TRUE(service.start({"--port", "0", "--state", (dir / "state").string(), "--auto-approve",
                               "Ada_Brick", "--max-cert-format", "1"}));
    std::unique_ptr<Http> http = makeHttp("brickwald-launcher/test");
    const AccountClient api(*http, service.baseUrl());
    AccountTokens tokens;
    ASSERT_EQ(signInThroughBrowser(*http, api, tokens).kind, ApiErrorKind::Ok);
    const KeyPair identity = newKeyPair();

    // The certificate job steps down while the answer is Other with status 400.
    int format = 3;
    std::string text;
    ApiError outcome = api.requestCertificate(tokens.accessToken, identity.publicKey, format, text);
    // Goes 3, 2, 1: two refusals with 400, then Ok. It stops at format 1 whatever the answer, so a
    // service that refuses everything can't keep it running, and any other failure ends it at
    // once.
    while (format > 1 && outcome.kind == ApiErrorKind::Other && outcome.status == 400) {
        --format;
        outcome = api.requestCertificate(tokens.accessToken, identity.publicKey, format, text);
    }
    ASSERT_EQ(outcome.kind, ApiErrorKind::Ok) << userMessage(outcome);
    EXPECT_EQ(format, 1);
    PlayerCertificate certificate;
    ASSERT_TRUE(readCertificate(text, certificate));
    // The format asked for last and the version inside the certificate must agree.
    EXPECT_EQ(certificate.version, 1);
}

}  // namespace
}  // namespace launcher::testing
