// Names that differ per platform: the release platform, the program file names, and the magic
// bytes of a native program. Every text that quotes them uses these.
#pragma once

#include <cstdint>
#include <span>

namespace launcher::platform {

// "linux-x64" / "windows-x64": the platform name in release entries and manifest requests.
const char* releasePlatformName();
// "brickwald" / "brickwald.exe": the game's program inside an installed version.
const char* gameProgramName();
// "brickwald-launcher" / "brickwald-launcher.exe".
const char* launcherProgramName();
// How the usage text names the default data folder: "~/.brickwald" / "%APPDATA%\\.brickwald".
const char* defaultDataDirHint();
// The two parts of the usage text's --no-install description: its first line's text after the
// option, and the second line's text (indented by the caller).
const char* noInstallUsageFirst();
const char* noInstallUsageSecond();
// True when the first bytes of a file start a native program (ELF / "MZ").
bool isNativeProgram(std::span<const std::uint8_t> firstBytes);

}  // namespace launcher::platform
