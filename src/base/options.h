// The launcher's start-up options and the command-line reader.
//
// The reader never exits or prints by itself: it returns what the process must print and, for
// --help and for a missing value, the exit code, so that main decides and tests can check it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace launcher {

struct LauncherOptions {
    std::filesystem::path dataDir;  // empty: the default data folder
    std::string apiBase;            // empty: the built-in account server base URL
    bool offline = false;
    std::string renderer;  // empty: automatic; not checked here
    std::int32_t width = 1100;
    std::int32_t height = 680;
    std::int32_t guiScaleRequest = 0;  // 0: automatic
    std::string profile;
    std::vector<std::string> arguments;  // everything after the program name, as given
    bool noInstall = false;
    bool installMode = false;
    bool uninstallMode = false;
    bool assumeYes = false;
};

// The smallest window size --size gives.
inline constexpr std::int32_t kMinOptionWidth = 320;
inline constexpr std::int32_t kMinOptionHeight = 240;

struct CommandLine {
    LauncherOptions options;
    bool exitNow = false;        // --help, or an option without its value(s)
    int exitCode = 0;            // valid when exitNow: 0 after --help, 2 for a missing value
    std::string standardOutput;  // to be written to standard output (the usage text)
    std::string standardError;   // warnings and the missing-value message
};

// Reads the options left to right; `arguments` are the arguments after the program name, UTF-8.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The usage text printed by --help, one line per row, ending with a line feed.
std::string usageText();

}  // namespace launcher
