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
    return "%APPDATA%\\.brickwald";
}

bool isNativeProgram(std::span<const std::uint8_t> firstBytes) {
    return firstBytes.size() >= 2 && firstBytes[0] == 'M' && firstBytes[1] == 'Z';
}

}  // namespace launcher::platform
