/*
 * Fixed Windows names and usage wording, plus a test of a program's leading bytes.
 */
#include "platform/names.h"

namespace launcher::platform {

const char* releasePlatformName() {
    return "windows-x64";
}
const char* gameProgramName() {
    return "brickwald.exe";
}
const char* launcherProgramName() {
    return "brickwald-launcher.exe";
}
const char* defaultDataDirHint() {
    return "%APPDATA%\\.brickwald or ~/.brickwald";
}
// The sentence runs on in noInstallUsageSecond, so reword both together.
const char* noInstallUsageFirst() {
    return "run from where it is (on Windows a release build installs";
}
const char* noInstallUsageSecond() {
    return "itself in %LOCALAPPDATA%\\Programs\\Brickwald on its first run)";
}

// Checked by size first, so short input is never indexed: "MZ" alone, two bytes, gives false.
bool isNativeProgram(std::span<const std::uint8_t> firstBytes) {
    return firstBytes.size() >= 4 && firstBytes[0] == 'M' && firstBytes[1] == 'Z';
}

}  // namespace launcher::platform
