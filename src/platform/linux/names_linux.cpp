/*
 * Supplies the Linux wording and names as string literals, which stay valid for the whole run, and
 * recognises ELF programs.
 */
#include "platform/names.h"

namespace launcher::platform {

const char* releasePlatformName() {
    return "linux-x64";
}
const char* gameProgramName() {
    return "brickwald";
}
const char* launcherProgramName() {
    return "brickwald-launcher";
}
const char* defaultDataDirHint() {
    return "~/.brickwald";
}
// The bracket opened here closes in noInstallUsageSecond, so change both together.
const char* noInstallUsageFirst() {
    return "run from where it is (a release build installs";
}
const char* noInstallUsageSecond() {
    return "itself in ~/.local/share/brickwald-launcher on its first run)";
}

// The size test comes first, so input under four bytes gives false unread.
bool isNativeProgram(std::span<const std::uint8_t> firstBytes) {
    return firstBytes.size() >= 4 && firstBytes[0] == 0x7F && firstBytes[1] == 'E' &&
           firstBytes[2] == 'L' && firstBytes[3] == 'F';
}

}  // namespace launcher::platform
