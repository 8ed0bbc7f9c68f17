/*
 * Checks the functions that turn a profile and the launcher's own environment into what a game is
 * started with, without starting a process. Command-line text is split into arguments and quoted
 * back, and the quoting is also held against the splitting, so a change to one usually needs the
 * other. The remaining tests cover the argument list, the filtered environment and the choice of
 * certificate format. No state is shared between tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launch/game_args.h"
#include "profiles/profile_store.h"

namespace launcher {
namespace {

using Args = std::vector<std::string>;

// Blanks separate arguments, and quotes group without ending one: x"y z"w is the single argument
// xy zw. A backslash makes the next character ordinary, also inside double quotes, where \n gives
// a plain n; inside single quotes it stands for itself. A last lone backslash is kept, and an
// unclosed quote runs to the end of the text.
TEST(SplitArgs, Table) {
    struct Case {
        std::string text;
        Args args;
    } cases[] = {
        {"--rd 16 \"my world\" 'a\\b'", {"--rd", "16", "my world", "a\\b"}},
        {"", {}},
        {" \t\r\n ", {}},
        {"  a   b  ", {"a", "b"}},
        {"\"\"", {""}},
        {"''", {""}},
        {"a \"\" b", {"a", "", "b"}},
        {"x\"y z\"w", {"xy zw"}},
        {"a\\ b", {"a b"}},
        {"a\\", {"a\\"}},
        {"\\\\", {"\\"}},
        {"\"a\\\"b\"", {"a\"b"}},
        {"\"a\\\\b\"", {"a\\b"}},
        {"\"a\\nb\"", {"anb"}},
        {"'a\"b' \"c'd\"", {"a\"b", "c'd"}},
        {"'unclosed rest", {"unclosed rest"}},
        {"\"open \\", {"open \\"}},
        {"\\\"", {"\""}},
        {"a\tb\nc", {"a", "b", "c"}},
        {"caf\xC3\xA9 \"\xE2\x82\xAC x\"", {"caf\xC3\xA9", "\xE2\x82\xAC x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitArgs(c.text), c.args) << c.text;
}

// Only arguments that splitArgs would otherwise change get double quotes: empty ones and those
// with blanks, quotes or backslashes. Inside them a backslash or double quote gains a backslash,
// so a\b is written "a\\b".
TEST(QuoteArgs, TableAndRoundTrip) {
    struct Case {
        Args args;
        std::string line;
    } cases[] = {
        {{}, ""},
        {{"--rd", "16"}, "--rd 16"},
        {{"my world"}, "\"my world\""},
        {{""}, "\"\""},
        {{"a\\b"}, "\"a\\\\b\""},
        {{"say \"hi\""}, "\"say \\\"hi\\\"\""},
        {{"it's"}, "\"it's\""},
        {{"tab\there"}, "\"tab\there\""},
        {{"/opt/x y/brickwald", "--size", "1280", "720"}, "\"/opt/x y/brickwald\" --size 1280 720"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quoteArgs(c.args), c.line);
        EXPECT_EQ(splitArgs(quoteArgs(c.args)), c.args) << c.line;
    }
}

TEST(GameArguments, SizeAndFullscreen) {
    Profile profile;
    EXPECT_EQ(gameArguments("/v/brickwald", profile), Args{"/v/brickwald"});
    profile.width = 1280;
    EXPECT_EQ(gameArguments("g", profile), Args{"g"});  // a height of 0 passes no size
    profile.height = 720;
    EXPECT_EQ(gameArguments("g", profile), (Args{"g", "--size", "1280", "720"}));
    // The width and height are still set here, yet fullscreen replaces the size. The profile's own
    // arguments are split and come last.
    profile.fullscreen = true;
    profile.args = "--rd 16";
    EXPECT_EQ(gameArguments("g", profile), (Args{"g", "--fullscreen", "--rd", "16"}));
}

TEST(GameEnvironment, SetsAndRemovesTheGameVariables) {
    // BRICKWALD_CERTX starts like a removed variable but has to survive, so names must be compared
    // whole and not by prefix.
    Args launcher = {"HOME=/home/p",
                     "BRICKWALD_LAUNCHER_WAIT=1",
                     "BRICKWALD_LAUNCHER_UPDATED_TO=1.5.0",
                     "BRICKWALD_CERT=old",
                     "BRICKWALD_SOCIAL=old",
                     "BRICKWALD_API=https://old",
                     "BRICKWALD_CERTX=kept",
                     "PATH=/usr/bin"};
    Args kept = {"HOME=/home/p", "BRICKWALD_CERTX=kept", "PATH=/usr/bin"};
    // Old values go even when there is no new one to replace them, and the API address is left out
    // because it accompanies only a social token.
    EXPECT_EQ(gameEnvironment(launcher, "", "", "https://api"), kept);

    Args withCert = kept;
    withCert.push_back("BRICKWALD_CERT=c3");
    EXPECT_EQ(gameEnvironment(launcher, "c3", "", "https://api"), withCert);

    Args withBoth = withCert;
    withBoth.push_back("BRICKWALD_SOCIAL=s1");
    withBoth.push_back("BRICKWALD_API=https://api");
    EXPECT_EQ(gameEnvironment(launcher, "c3", "s1", "https://api"), withBoth);

    // Banned: a social token without a certificate.
    Args socialOnly = kept;
    socialOnly.push_back("BRICKWALD_SOCIAL=s1");
    socialOnly.push_back("BRICKWALD_API=https://api");
    EXPECT_EQ(gameEnvironment(launcher, "", "s1", "https://api"), socialOnly);
}

// A positive protocol decides alone: 58 and up gives 3, 37 to 57 gives 2, lower gives 1, so
// protocol 36 beats version 2.0.0. Otherwise the version is compared with 1.2.58 and 1.1.37. A
// missing third number counts as 0: 1.2 lies above 1.1.37 and gives 2, while 1.1 gives 1. Text
// without a leading number, a dot and a second number gives 1.
TEST(CertificateFormat, FromProtocolOrVersion) {
    struct Case {
        int protocol;
        std::string version;
        int format;
    } cases[] = {
        {58, "0.1", 3},
        {100, "", 3},
        {57, "9.9.9", 2},
        {37, "", 2},
        {36, "2.0.0", 1},
        {1, "", 1},
        {0, "2.0", 3},
        {0, "1.3", 3},
        {0, "1.3.0", 3},
        {0, "1.2.58", 3},
        {0, "1.2.57", 2},
        {0, "1.2", 2},
        {0, "1.1.37", 2},
        {0, "1.1.36", 1},
        {0, "1.1", 1},
        {0, "1.0.99", 1},
        {0, "0.9.9", 1},
        {0, "2", 1},
        {0, "", 1},
        {0, "latest", 1},
        {-1, "1.2.58-pre", 3},
        {0, "1..3", 1},
        {0, "1.2.", 2},
        {0, "v1.3", 1},
        {0, "1.2.5800000000000000000000", 3},
        {0, "100000000000.0", 3},
        {0, "9.0.0", 3},
        {0, "1", 1},
        {0, "custom-c", 1},
        {0, "1.2.58-rc.1", 3},
        {0, "1.1.37x", 2},
        {0, "01.02.058", 3},
        // Numbers stop growing at 100000, so a huge one cannot overflow.
        {0, "1.99999999999999999999.0", 3},
        {0, "0.9", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(certificateFormat(c.protocol, c.version), c.format)
            << c.protocol << " " << c.version;
    }
}

}  // namespace
}  // namespace launcher
