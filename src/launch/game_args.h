// The game's command line and environment, and the choice of certificate format. Pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

struct Profile;

// Variables the game is given by the launcher (or must not inherit from it).
inline constexpr const char* kCertVariable = "BRICKWALD_CERT";
inline constexpr const char* kSocialVariable = "BRICKWALD_SOCIAL";
inline constexpr const char* kApiVariable = "BRICKWALD_API";
inline constexpr const char* kLauncherWaitVariable = "BRICKWALD_LAUNCHER_WAIT";
inline constexpr const char* kLauncherUpdatedToVariable = "BRICKWALD_LAUNCHER_UPDATED_TO";

// Splits one line the way a shell would, without any expansion: blanks (space, tab, CR, LF)
// separate arguments; double and single quotes group (an empty pair gives an empty argument);
// outside quotes and inside double quotes a backslash takes the next character literally (a
// backslash at the very end stays); inside single quotes a backslash is ordinary; an unclosed
// quote runs to the end.
std::vector<std::string> splitArgs(std::string_view text);

// Joins arguments with single spaces for the log. An argument that is empty or holds a space,
// tab, quote or backslash is written in double quotes, its double quotes and backslashes
// preceded by a backslash. splitArgs(quoteArgs(list)) gives the list back.
std::string quoteArgs(const std::vector<std::string>& args);

// The game's arguments: the program path, then "--fullscreen" for a fullscreen profile, or
// "--size" W H when both sides are above 0, then splitArgs of the profile's args.
std::vector<std::string> gameArguments(const std::string& programPath, const Profile& profile);

// The game's environment from the launcher's ("NAME=value" entries): the launcher-to-launcher
// variables are dropped; BRICKWALD_CERT is set to the certificate or removed; BRICKWALD_SOCIAL and
// BRICKWALD_API are set to the social token and the account server base URL when the token is
// not empty, otherwise removed.
std::vector<std::string> gameEnvironment(const std::vector<std::string>& launcherEnvironment,
                                         const std::string& certificate,
                                         const std::string& socialToken,
                                         const std::string& apiBase);

// The player certificate format (1, 2 or 3) for a version: from the installed version's
// protocol number when it is above 0 (58 and up: 3, 37 to 57: 2, else 1), else from the leading
// numbers a.b.c of the version id (1.2.58 and later: 3, 1.1.37 and later: 2, else 1).
int certificateFormat(std::int32_t protocol, std::string_view versionId);

}  // namespace launcher
