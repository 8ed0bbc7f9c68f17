/*
 * Turns a profile, the launcher's own environment and a version id into what the game process is
 * started with. Command lines pass through a small state machine that splits text and a writer
 * that quotes by the same rules, so a logged line can be split again. The environment is built by
 * filtering first and appending second, which keeps inherited values from competing with new ones.
 * Nothing is kept between calls.
 */
#include "launch/game_args.h"

#include <array>

#include "profiles/profile_store.h"

namespace launcher {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// An empty argument needs quotes or it would vanish when split. A single quote needs them too, as
// it would open a group outside double quotes.
bool needsQuotes(const std::string& arg) {
    if (arg.empty()) return true;
    return arg.find_first_of(" \t\"'\\") != std::string::npos;
}

// Without '=' the whole entry is the name. An entry that begins with '=' has an empty name,
// matches no dropped variable and is kept.
std::string_view variableName(std::string_view entry) {
    return entry.substr(0, entry.find('='));
}

}  // namespace

std::vector<std::string> splitArgs(std::string_view text) {
    std::vector<std::string> args;
    std::string current;
    bool started = false;  // a character or a quote began the current argument
    char quote = 0;        // the open quote character, or 0
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quote == '\'') {
            if (c == '\'') {
                quote = 0;
            } else {
                current += c;
            }
        } else if (quote == '"') {
            if (c == '"') {
                // Closing a quote does not end the argument: a"b c"d becomes the single argument
                // ab cd.
                quote = 0;
            } else if (c == '\\' && i + 1 < text.size()) {
                current += text[++i];
            } else {
                current += c;
            }
        } else if (isBlank(c)) {
            if (started) {
                args.push_back(std::move(current));
                // A moved-from string has no specified content, so it is emptied before the next
                // argument.
                current.clear();
                started = false;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
            // Set by the quote itself, so that an empty pair still counts as an argument.
            started = true;
        } else if (c == '\\') {
            current += i + 1 < text.size() ? text[++i] : '\\';
            started = true;
        } else {
            current += c;
            started = true;
        }
    }
    if (started) args.push_back(std::move(current));
    return args;
}

std::string quoteArgs(const std::vector<std::string>& args) {
    std::string line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) line += ' ';
        const std::string& arg = args[i];
        if (!needsQuotes(arg)) {
            line += arg;
            continue;
        }
        line += '"';
        for (char c : arg) {
            // Inside double quotes splitArgs treats only these two as special, so a single quote
            // goes in bare. The argument C:\my dir is written "C:\\my dir".
            if (c == '"' || c == '\\') line += '\\';
            line += c;
        }
        line += '"';
    }
    return line;
}

std::vector<std::string> gameArguments(const std::string& programPath, const Profile& profile) {
    // Goes in as one element and is never split, so blanks in the path do no harm.
    std::vector<std::string> args{programPath};
    if (profile.fullscreen) {
        args.push_back("--fullscreen");
    } else if (profile.width > 0 && profile.height > 0) {
        // Both sides must be set: 800 by 0 adds no size at all.
        args.push_back("--size");
        args.push_back(std::to_string(profile.width));
        args.push_back(std::to_string(profile.height));
    }
    for (std::string& extra : splitArgs(profile.args))
        args.push_back(std::move(extra));
    return args;
}

std::vector<std::string> gameEnvironment(const std::vector<std::string>& launcherEnvironment,
                                         const std::string& certificate,
                                         const std::string& socialToken,
                                         const std::string& apiBase) {
    static constexpr std::array<std::string_view, 5> kDropped = {
        kLauncherWaitVariable, kLauncherUpdatedToVariable, kCertVariable, kSocialVariable,
        kApiVariable};
    std::vector<std::string> environment;
    environment.reserve(launcherEnvironment.size() + 3);
    for (const std::string& entry : launcherEnvironment) {
        std::string_view name = variableName(entry);
        bool dropped = false;
        for (std::string_view d : kDropped)
            dropped = dropped || name == d;
        // All five names go, including those appended below. A certificate or token inherited from
        // the launcher's own environment therefore never reaches the game, even when there is no
        // new one.
        if (!dropped) environment.push_back(entry);
    }
    if (!certificate.empty()) environment.push_back(std::string(kCertVariable) + "=" + certificate);
    if (!socialToken.empty()) {
        environment.push_back(std::string(kSocialVariable) + "=" + socialToken);
        environment.push_back(std::string(kApiVariable) + "=" + apiBase);
    }
    return environment;
}

int certificateFormat(std::int32_t protocol, std::string_view versionId) {
    // A positive protocol decides alone: 40 gives 2 even for the id "1.3.0".
    if (protocol > 0) {
        if (protocol >= 58) return 3;
        if (protocol >= 37) return 2;
        return 1;
    }
    // Up to three leading numbers separated by single dots. A number stops growing at 100000
    // (its further digits are passed over), which keeps long digit runs from overflowing.
    std::int64_t numbers[3] = {0, 0, 0};
    int count = 0;
    std::size_t pos = 0;
    while (count < 3 && pos < versionId.size() && versionId[pos] >= '0' && versionId[pos] <= '9') {
        std::int64_t value = 0;
        for (; pos < versionId.size() && versionId[pos] >= '0' && versionId[pos] <= '9'; ++pos) {
            // Tested before the digit is added, so a value has six digits at most: "12345678" ends
            // as 123456.
            if (value < 100000) value = value * 10 + (versionId[pos] - '0');
        }
        numbers[count++] = value;
        // "1.2-beta" stops at the dash with 1 and 2 read, and a dot at the very end is not stepped
        // over.
        if (count == 3 || pos + 1 >= versionId.size() || versionId[pos] != '.') break;
        ++pos;  // the dot; the loop condition wants a digit right after it
    }
    // Ids such as "nightly" or "7" hold fewer than two numbers and get the oldest format.
    if (count < 2) return 1;
    std::int64_t a = numbers[0], b = numbers[1], c = numbers[2];
    // A third number that was not given counts as 0, so "1.2" gives 2 while "1.2.58" gives 3;
    // likewise "1.1" gives 1 and "1.1.37" gives 2.
    if (a >= 2 || (a == 1 && b >= 3) || (a == 1 && b == 2 && c >= 58)) return 3;
    if ((a == 1 && b == 2) || (a == 1 && b == 1 && c >= 37)) return 2;
    return 1;
}

}  // namespace launcher
