// The saved login on disk: the record file, the older text form beside it, a damaged file, and
// forgetting all of it. Real files in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "account/account_store.h"
#include "base/files.h"
#include "base/record_file.h"
#include "support/temp_dir.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// Builds a record's bytes directly, so the load cases don't depend on saveAccount. The field
// numbers are part of the file format: 1 is the refresh token, 2 the name and 3 the id. Mind the
// order: the token struct that the tests hand to saveAccount takes the id before the name.
std::string accountRecord(const std::string& refreshToken, const std::string& name,
                          const std::string& id) {
    RecordWriter writer;
    writer.addText(1, refreshToken);
    writer.addText(2, name);
    writer.addText(3, id);
    return buildRecordFile("LACC", writer.payload());
}

// Checks one save twice, as raw bytes and through loadAccount, so an access token left in the file
// is caught even if the loader would skip it.
TEST(AccountStore, SavedLoginLoadsWithoutItsAccessToken) {
    TempDir dir;
    const fs::path file = dir / "launcher_account.dat";
    std::string error;
    ASSERT_TRUE(
        saveAccount(file, {"access-secret", "refresh-1", "id-7", "Ada_Brick", 4102444800}, error))
        << error;
    // Only the refresh token, the name and the id are written; the access token stays in memory.
    const std::string bytes = readFile(file);
    EXPECT_EQ(bytes.find("access-secret"), std::string::npos);
    // With position 0, rfind can match at the very start and nowhere else, which makes this a
    // prefix check.
    EXPECT_EQ(bytes.rfind("BWRF", 0), 0u);
    EXPECT_FALSE(fs::exists(dir / "launcher_account.dat.tmp"));

    const LoadedAccount loaded = loadAccount(file);
    ASSERT_TRUE(loaded.found);
    EXPECT_EQ(loaded.tokens.accessToken, "");
    EXPECT_EQ(loaded.tokens.refreshToken, "refresh-1");
    EXPECT_EQ(loaded.tokens.accountId, "id-7");
    EXPECT_EQ(loaded.tokens.accountName, "Ada_Brick");
    // The expiry 4102444800 given to saveAccount is not kept either: it reads back as 0, beside an
    // empty access token.
    EXPECT_EQ(loaded.tokens.expiresAt, 0);
    EXPECT_EQ(loaded.message, "");
}

TEST(AccountStore, LoadCases) {
    struct Case {
        const char* what;
        std::string record;  // bytes at launcher_account.dat; empty: no file
        std::string text;    // bytes at launcher_account.txt; empty: no file
        bool found;
        std::string refreshToken, name, id;
        std::string messageEnd;  // after the path; empty: no message
        // True when the bytes of launcher_account.dat must end up, unchanged, in
        // launcher_account.dat.damaged.
        bool movedAside;
    };
    // The two keys and the name take 22 bytes (9 for the name line, 13 for "refreshToken:"), so a
    // read of 65,536 bytes ends after 65,514 of the 70,000 r's. The cut token is still accepted,
    // and the id line lies past the limit, so the id stays empty.
    const std::string big = "name:Ada\nrefreshToken:" + std::string(70000, 'r') + "\nid:late\n";
    // An intact record settles the matter even when it holds no refresh token: the result is
    // logged out, with no message and no look at the text form. A damaged record, or none, is what
    // lets the text form be read. The "LPRF" case shows that a well-formed file of another type
    // counts as damaged.
    const Case cases[] = {
        {"nothing saved", "", "", false, "", "", "", "", false},
        {"a record without a refresh token leaves the text form unread",
         accountRecord("", "Ada", "1"), "refreshToken:t\nname:Bo\n", false, "", "", "", "", false},
        {"the record wins over the text form", accountRecord("r1", "Ada", "1"),
         "refreshToken:t\nname:Bo\n", true, "r1", "Ada", "1", "", false},
        {"a profiles file at the account path is damaged", buildRecordFile("LPRF", ""), "", false,
         "", "", "", " is damaged (kept as launcher_account.dat.damaged): logged out", true},
        {"a damaged record falls back to the text form",
         accountRecord("r1", "Ada", "1").substr(0, 30), "refreshToken:t\nname:Bo\n", true, "t",
         "Bo", "",
         " is damaged (kept as launcher_account.dat.damaged): reading launcher_account.txt", true},
        {"text form: a colon in the value, CR at a line end, later lines win, others skipped", "",
         "junk line\nid:first\nrefreshToken:a:b:c\r\nname:Ada\r\ncolour:red\nid:second\n", true,
         "a:b:c", "Ada", "second", "", false},
        {"text form without a refresh token", "", "name:Ada\nid:1\n", false, "", "", "", "", false},
        {"text form read up to 65,536 bytes", "", big, true,
         std::string(65536 - std::string("name:Ada\nrefreshToken:").size(), 'r'), "Ada", "", "",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, as a text form or damaged copy left by an earlier one would
        // change the result.
        TempDir dir;
        const fs::path file = dir / "launcher_account.dat";
        if (!c.record.empty()) writeFile(file, c.record);
        if (!c.text.empty()) writeFile(dir / "launcher_account.txt", c.text);

        const LoadedAccount loaded = loadAccount(file);
        EXPECT_EQ(loaded.found, c.found);
        // These are compared for logins that are not found too. The record with name Ada and id 1
        // but no refresh token must give empty fields, not half a login.
        EXPECT_EQ(loaded.tokens.refreshToken, c.refreshToken);
        EXPECT_EQ(loaded.tokens.accountName, c.name);
        EXPECT_EQ(loaded.tokens.accountId, c.id);
        EXPECT_EQ(loaded.tokens.accessToken, "");
        EXPECT_EQ(loaded.tokens.expiresAt, 0);
        // The message starts with the full path of the record, which differs with each temporary
        // folder, so the table holds just the part after it.
        EXPECT_EQ(loaded.message, c.messageEnd.empty() ? "" : toUtf8(file) + c.messageEnd);
        EXPECT_EQ(fs::exists(dir / "launcher_account.dat.damaged"), c.movedAside);
        if (c.movedAside) {
            EXPECT_FALSE(fs::exists(file));
            EXPECT_EQ(readFile(dir / "launcher_account.dat.damaged"), c.record);
        }
        // The text form is read, never written.
        if (!c.text.empty()) {
            EXPECT_EQ(readFile(dir / "launcher_account.txt"), c.text);
        }
    }
}

TEST(AccountStore, DamagedFileThatCannotBeMovedAsideIsSaid) {
    TempDir dir;
    const fs::path file = dir / "launcher_account.dat";
    writeFile(file, "not a record");
    // A folder in the way of the damaged copy makes the rename fail.
    fs::create_directories(dir / "launcher_account.dat.damaged" / "inside");
    const LoadedAccount loaded = loadAccount(file);
    // There is no text form in this folder to fall back to, hence "logged out" at the end of the
    // message.
    EXPECT_FALSE(loaded.found);
    // The system's reason follows the colon.
    const std::string said = toUtf8(file) + " is damaged (could not be moved aside: ";
    EXPECT_TRUE(loaded.message.starts_with(said)) << loaded.message;
    EXPECT_TRUE(loaded.message.ends_with("): logged out")) << loaded.message;
    // The prefix and the ending would both match with nothing between them, so the length has to
    // show that a reason of at least one byte is there.
    EXPECT_GT(loaded.message.size(), said.size() + std::string("): logged out").size());
}

TEST(AccountStore, ForgetLeavesNoneOfTheThreeFiles) {
    TempDir dir;
    const fs::path file = dir / "launcher_account.dat";
    std::string error;
    ASSERT_TRUE(saveAccount(file, {"", "r1", "1", "Ada", 0}, error)) << error;
    writeFile(dir / "launcher_account.txt", "refreshToken:t\n");
    writeFile(dir / "launcher_account.dat.damaged", "old");
    // A neighbour that must survive: forgetting removes the login's own files, not whatever shares
    // the folder.
    writeFile(dir / "launcher_profiles.dat", "kept");
    forgetAccount(file);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(dir / "launcher_account.txt"));
    EXPECT_FALSE(fs::exists(dir / "launcher_account.dat.damaged"));
    EXPECT_TRUE(fs::exists(dir / "launcher_profiles.dat"));
    // Loading again also covers the fallback: had the text form stayed behind, its token "t" would
    // bring a login back.
    EXPECT_FALSE(loadAccount(file).found);
    // Forgetting what is not there is not an error.
    forgetAccount(file);
    EXPECT_FALSE(fs::exists(file));
}

TEST(AccountStore, EmptyLoginIsExpiredWithoutAskingTheService) {
    // The client points at a port nobody listens on: a request would come back Unreachable.
    TempDir dir;
    std::unique_ptr<Http> http = makeHttp("brickwald-launcher/test");
    const AccountClient client(*http, "http://127.0.0.1:1");
    AccountBox box;
    const RefreshResult result = freshAccessToken(box, client, dir / "launcher_account.dat", 1000);
    // The kind is the proof that no request was made, since a failed connection would be reported
    // as Unreachable.
    EXPECT_EQ(result.error.kind, ApiErrorKind::LoginExpired);
    EXPECT_EQ(result.error.status, 0);
    EXPECT_EQ(userMessage(result.error), "Your login has expired. Please log in again.");
}

}  // namespace
}  // namespace launcher
