/*
 * Turns the argument list into options, output texts and an exit code in one pass from left to
 * right. A small lookup says how many of the following arguments belong to an option, and the
 * reader takes those before it looks for the next option. When an option is repeated, the later
 * value replaces the earlier one. Help and a missing value end the pass at once, and the result
 * keeps the options and warnings gathered up to there.
 */
#include "base/options.h"

#include <algorithm>

#include "base/files.h"
#include "base/number_text.h"
#include "platform/names.h"

namespace launcher {

namespace {

// Descriptions start at column 25: two spaces, the option, padding to 24 characters.
constexpr std::size_t kDescriptionColumn = 24;

void addUsageLine(std::string& out, const std::string& option, const std::string& description) {
    std::string line = "  " + option;
    // Resizes only upwards, since a plain resize would cut a longer text. An option of 22 or more
    // characters gets no blank before its description; "--uninstall [--yes]" has 19 and gets
    // three.
    if (line.size() < kDescriptionColumn) line.resize(kDescriptionColumn, ' ');
    out += line + description + "\n";
}

// How many values an option takes, or -1 when the text is not an option that takes values.
int valueCount(const std::string& option) {
    if (option == "--dir" || option == "--renderer" || option == "--gui" || option == "--profile") {
        return 1;
    }
    // An option added here also needs its own branch in parseCommandLine, or it is handled there
    // as --size.
    if (option == "--size") return 2;
    return -1;
}

}  // namespace

std::string usageText() {
    std::string out = "brickwald-launcher [options]\n";
    addUsageLine(out, "--dir PATH",
                 std::string("the data folder (default ") + platform::defaultDataDirHint() + ")");
    addUsageLine(out, "--offline", "never go online");
    addUsageLine(out, "--renderer NAME", "d3d11, vulkan or opengl");
    addUsageLine(out, "--size W H", "the window's size");
    addUsageLine(out, "--gui N", "GUI scale (default: automatic)");
    addUsageLine(out, "--profile NAME", "the profile to select");
    addUsageLine(out, "--no-install", platform::noInstallUsageFirst());
    out += std::string(kDescriptionColumn, ' ') + platform::noInstallUsageSecond() + "\n";
    addUsageLine(out, "--install", "install, or bring the install up to date, and exit");
    addUsageLine(out, "--uninstall [--yes]",
                 "remove the installed launcher (--yes: without asking)");
    return out;
}

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine result;
    LauncherOptions& options = result.options;
    options.arguments = arguments;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        int needed = valueCount(arg);
        // With "--size 800" at the end of the list one argument is left and two are needed, so
        // this is a missing value.
        if (needed > 0) {
            // Values are taken whatever they look like, even when they start with "--".
            if (arguments.size() - i - 1 < static_cast<std::size_t>(needed)) {
                result.standardError += "missing value for " + arg + "\n";
                result.exitNow = true;
                result.exitCode = 2;
                return result;
            }
            const std::string& value = arguments[i + 1];
            if (arg == "--dir") {
                options.dataDir = toPath(value);
            } else if (arg == "--renderer") {
                options.renderer = value;
            } else if (arg == "--gui") {
                // Text without leading digits gives 0, which means automatic.
                options.guiScaleRequest = leadingDecimal(value);
            } else if (arg == "--profile") {
                options.profile = value;
            } else {  // --size
                // "--size 100 abc" gives 320 x 240, because both numbers are raised to their
                // minimum.
                options.width = std::max(leadingDecimal(value), kMinOptionWidth);
                options.height = std::max(leadingDecimal(arguments[i + 2]), kMinOptionHeight);
            }
            // Steps over the values only; the loop's own increment steps over the option.
            i += static_cast<std::size_t>(needed);
        } else if (arg == "--offline") {
            options.offline = true;
        } else if (arg == "--no-install") {
            options.noInstall = true;
        } else if (arg == "--install") {
            options.installMode = true;
        } else if (arg == "--uninstall") {
            options.uninstallMode = true;
        } else if (arg == "--yes") {
            options.assumeYes = true;
        } else if (arg == "--help" || arg == "-h") {
            result.standardOutput += usageText();
            result.exitNow = true;
            result.exitCode = 0;
            return result;
        } else {
            result.standardError += "ignoring unknown option " + arg + "\n";
        }
    }
    return result;
}

}  // namespace launcher
