/*
 * Pins down how command-line arguments become options, warnings, output and an exit code.
 * Arguments are read from left to right: values are stored as they come, an unknown option adds a
 * warning and reading goes on, while a help request or a missing value ends it at once with
 * exitNow set. The parser prints nothing itself but returns the texts for both output streams,
 * which is why the tests can compare them whole. The number reader behind the numeric options is
 * tested on its own at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/number_text.h"
#include "base/options.h"
#include "platform/names.h"

namespace launcher {
namespace {

// The list holds the arguments alone, with no program name in front, so an empty list stands for a
// start without options.
CommandLine parse(std::vector<std::string> args) {
    return parseCommandLine(args);
}

TEST(Options, DefaultsAndArgumentsKept) {
    CommandLine line = parse({});
    EXPECT_FALSE(line.exitNow);
    EXPECT_TRUE(line.options.dataDir.empty());
    EXPECT_EQ(line.options.width, 1100);
    EXPECT_EQ(line.options.height, 680);
    EXPECT_EQ(line.options.guiScaleRequest, 0);
    EXPECT_FALSE(line.options.offline);

    std::vector<std::string> args = {"--offline", "--renderer", "opengl",
                                     "--profile", "Main",       "--no-install",
                                     "--yes",     "--install",  "--uninstall"};
    line = parse(args);
    EXPECT_FALSE(line.exitNow);
    // The kept list has the values as well as the option names, in the order given.
    EXPECT_EQ(line.options.arguments, args);
    EXPECT_TRUE(line.options.offline);
    EXPECT_EQ(line.options.renderer, "opengl");
    EXPECT_EQ(line.options.profile, "Main");
    // Each flag is set on its own: install and uninstall given together are both recorded, without
    // an error.
    EXPECT_TRUE(line.options.noInstall && line.options.assumeYes && line.options.installMode &&
                line.options.uninstallMode);
    EXPECT_EQ(line.standardError, "");
}

// Each number is read from its leading digits, or as 0 if there are none, and then raised to at
// least 320 wide or 240 high. So "1280x" gives 1280, "abc" gives 0 and then 240, and 99999999999
// stops at the largest int, with no smaller upper limit.
TEST(Options, SizeFollowsAtoiAndClamps) {
    struct Case {
        std::string w, h;
        int width, height;
    } cases[] = {
        {"100", "100", 320, 240},
        {"2000", "abc", 2000, 240},
        {"1280x", " 720", 1280, 720},
        {"-5", "+300", 320, 300},
        {"99999999999", "0", 2147483647, 240},
    };
    for (const Case& c : cases) {
        CommandLine line = parse({"--size", c.w, c.h});
        EXPECT_EQ(line.options.width, c.width) << c.w;
        EXPECT_EQ(line.options.height, c.height) << c.h;
    }
    EXPECT_EQ(parse({"--gui", "3"}).options.guiScaleRequest, 3);
    EXPECT_EQ(parse({"--gui", "-2"}).options.guiScaleRequest, -2);  // not checked here
    EXPECT_EQ(parse({"--gui", "x"}).options.guiScaleRequest, 0);
}

TEST(Options, ValuesAreTakenWhateverTheyLookLike) {
    // Here --dir uses up "--offline" as its value, so offline mode stays off, and "-h" becomes a
    // profile name instead of a help request.
    CommandLine line = parse({"--dir", "--offline", "--profile", "-h"});
    EXPECT_FALSE(line.exitNow);
    EXPECT_EQ(line.options.dataDir, std::filesystem::path("--offline"));
    EXPECT_FALSE(line.options.offline);
    EXPECT_EQ(line.options.profile, "-h");
}

TEST(Options, LaterOccurrencesOverwrite) {
    // A repeated --size replaces both numbers together; repeating an option is not an error and
    // gives no warning.
    CommandLine line = parse({"--dir", "a", "--size", "800", "600", "--dir", "b", "--size", "1024",
                              "768", "--renderer", "x", "--renderer", "vulkan"});
    EXPECT_EQ(line.options.dataDir, std::filesystem::path("b"));
    EXPECT_EQ(line.options.width, 1024);
    EXPECT_EQ(line.options.height, 768);
    EXPECT_EQ(line.options.renderer, "vulkan");
}

TEST(Options, MissingValueExitsWithTwo) {
    struct Case {
        std::vector<std::string> args;
        std::string option;
    } cases[] = {
        {{"--gui"}, "--gui"},           {{"--offline", "--dir"}, "--dir"},
        {{"--size", "800"}, "--size"},  {{"--profile"}, "--profile"},
        {{"--renderer"}, "--renderer"},
    };
    // Giving --size only one of its two numbers counts as a missing value too, and the message
    // names the option, not the number that is absent.
    for (const Case& c : cases) {
        CommandLine line = parse(c.args);
        EXPECT_TRUE(line.exitNow);
        EXPECT_EQ(line.exitCode, 2);
        EXPECT_EQ(line.standardError, "missing value for " + c.option + "\n");
        EXPECT_EQ(line.standardOutput, "");
    }
    // Nothing after the missing value is looked at, and unknown options before it still warn.
    CommandLine line = parse({"--what", "--size", "1"});
    EXPECT_EQ(line.standardError, "ignoring unknown option --what\nmissing value for --size\n");
}

TEST(Options, HelpPrintsUsageAfterEarlierWarnings) {
    // Reading stops at --help, so --also-bogus brings no warning and the --gui without a value
    // does not turn the exit code into 2.
    CommandLine line = parse({"--bogus", "--help", "--also-bogus", "--gui"});
    EXPECT_TRUE(line.exitNow);
    EXPECT_EQ(line.exitCode, 0);
    EXPECT_EQ(line.standardError, "ignoring unknown option --bogus\n");
    EXPECT_EQ(line.standardOutput, usageText());
    EXPECT_EQ(parse({"-h"}).standardOutput, usageText());
    // Case-sensitive: "--HELP" is unknown.
    line = parse({"--HELP", "-H"});
    EXPECT_FALSE(line.exitNow);
    EXPECT_EQ(line.standardError, "ignoring unknown option --HELP\nignoring unknown option -H\n");
}

TEST(Options, UsageText) {
    // Each build names its own places: the Windows build prints the Windows folders (and both
    // data folder forms), the Linux build its data folder and install folder.
#if defined(_WIN32)
    const std::string dirLine =
        "  --dir PATH            the data folder (default %APPDATA%\\.brickwald or ~/.brickwald)\n";
    const std::string noInstallLines =
        "  --no-install          run from where it is (on Windows a release build installs\n"
        "                        itself in %LOCALAPPDATA%\\Programs\\Brickwald on its first run)\n";
#else
    const std::string dirLine = "  --dir PATH            the data folder (default ~/.brickwald)\n";
    const std::string noInstallLines =
        "  --no-install          run from where it is (a release build installs\n"
        "                        itself in ~/.local/share/brickwald-launcher on its first run)\n";
#endif
    // The whole text is compared, blanks and line ends included, so a change to the usage text has
    // to be made here as well.
    const std::string expected =
        "brickwald-launcher [options]\n" + dirLine +
        "  --offline             never go online\n"
        "  --renderer NAME       d3d11, vulkan or opengl\n"
        "  --size W H            the window's size\n"
        "  --gui N               GUI scale (default: automatic)\n"
        "  --profile NAME        the profile to select\n" +
        noInstallLines +
        "  --install             install, or bring the install up to date, and exit\n"
        "  --uninstall [--yes]   remove the installed launcher (--yes: without asking)\n";
    EXPECT_EQ(usageText(), expected);
}

TEST(Options, LeadingDecimal) {
    EXPECT_EQ(leadingDecimal(""), 0);
    EXPECT_EQ(leadingDecimal("  \t42abc"), 42);
    EXPECT_EQ(leadingDecimal("-"), 0);
    EXPECT_EQ(leadingDecimal("- 5"), 0);
    // Written as a subtraction because 2147483648 does not fit an int, so the plain literal would
    // have a wider type. Values further below stop at this same limit instead of wrapping round.
    EXPECT_EQ(leadingDecimal("-2147483648"), -2147483647 - 1);
    EXPECT_EQ(leadingDecimal("-99999999999999999999"), -2147483647 - 1);
    EXPECT_EQ(leadingDecimal("007"), 7);
}

}  // namespace
}  // namespace launcher
