// Version texts and the order of versions and releases.
#include "base/version.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace launcher {
namespace {

constexpr std::size_t kMaxVersionBytes = 64;
constexpr std::size_t kMaxNumberDigits = 9;
constexpr std::size_t kMaxSuffixBytes = 40;  // pre-release and build parts each

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// True for empty text as well, so callers that need at least one digit have to test for that
// themselves, as isValidCore does.
bool allDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), isDigit);
}

// The dotted core: 2 to 4 numbers of 1 to 9 digits.
bool isValidCore(std::string_view core) {
    int numbers = 0;
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = core.find('.', start);
        std::string_view number = core.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // A leading, trailing or doubled dot shows up as an empty number, so "1." and "1..2" are
        // refused here.
        if (number.empty() || number.size() > kMaxNumberDigits || !allDigits(number)) return false;
        ++numbers;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return numbers >= 2 && numbers <= 4;
}

// A pre-release or build part: 1 to 40 bytes of letters, digits, "." (and "-" when allowed),
// not beginning or ending with "." and without "..".
bool isValidSuffix(std::string_view part, bool allowDash) {
    if (part.empty() || part.size() > kMaxSuffixBytes) return false;
    if (part.front() == '.' || part.back() == '.') return false;
    if (part.find("..") != std::string_view::npos) return false;
    for (char c : part) {
        if (isLetter(c) || isDigit(c) || c == '.') continue;
        if (allowDash && c == '-') continue;
        return false;
    }
    return true;
}

// The pre-release part: after the first "-" up to the next "+"; none when a "+" comes first.
bool preRelease(std::string_view version, std::string_view& out) {
    // In "1.2.0-rc.1+5" this finds "rc.1". In "1.2.0+a-b" the dash belongs to the build part, so
    // there is no pre-release.
    std::size_t dash = version.find('-');
    if (dash == std::string_view::npos) return false;
    std::size_t plus = version.find('+');
    if (plus != std::string_view::npos && plus < dash) return false;
    std::size_t end = version.find('+', dash + 1);
    out = version.substr(dash + 1,
                         end == std::string_view::npos ? std::string_view::npos : end - dash - 1);
    return true;
}

// Orders one dot-separated identifier against another and returns -1, 0 or 1, which
// comparePreReleases hands on unchanged.
int compareIdentifiers(std::string_view a, std::string_view b) {
    bool numericA = allDigits(a);
    bool numericB = allDigits(b);
    if (numericA && numericB) {
        // The longer run of digits ranks higher and equal lengths compare as text, so 9 comes
        // before 10 and 10 before 11. Nothing is converted, so an identifier of 40 digits cannot
        // overflow.
        if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
        int c = a.compare(b);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // A numeric identifier is older than one with letters: "1" comes before "alpha".
    if (numericA != numericB) return numericA ? -1 : 1;
    // Plain byte order, so capitals come before small letters. When one is the beginning of the
    // other the shorter is older: "rc" comes before "rc1".
    std::size_t shorter = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < shorter; ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return 0;
}

// Splits at "." and compares pairwise; the side that runs out of identifiers first is older.
int comparePreReleases(std::string_view a, std::string_view b) {
    for (;;) {
        std::size_t dotA = a.find('.');
        std::size_t dotB = b.find('.');
        // Without a dot the position is npos and substr takes the whole rest. For "rc.2" and
        // "rc.10" the first round compares "rc" with "rc" and goes on; the second compares 2 with
        // 10 by length and gives -1.
        int c = compareIdentifiers(a.substr(0, dotA), b.substr(0, dotB));
        if (c != 0) return c;
        bool moreA = dotA != std::string_view::npos;
        bool moreB = dotB != std::string_view::npos;
        if (!moreA || !moreB) {
            if (moreA == moreB) return 0;
            return moreA ? 1 : -1;
        }
        a.remove_prefix(dotA + 1);
        b.remove_prefix(dotB + 1);
    }
}

}  // namespace

bool isValidVersion(std::string_view text) {
    if (text.empty() || text.size() > kMaxVersionBytes) return false;
    std::string_view head = text;
    // The build part is cut off before the dash is looked for, because it may contain dashes
    // itself: "1.2.0+a-b" is valid. A pre-release may not, so "1.2.0-a-b" is refused.
    std::size_t plus = text.find('+');
    if (plus != std::string_view::npos) {
        if (!isValidSuffix(text.substr(plus + 1), true)) return false;
        head = text.substr(0, plus);
    }
    std::string_view core = head;
    std::size_t dash = head.find('-');
    if (dash != std::string_view::npos) {
        if (!isValidSuffix(head.substr(dash + 1), false)) return false;
        core = head.substr(0, dash);
    }
    return isValidCore(core);
}

// Does not validate: characters other than digits and dots are skipped, and empty text gives a
// single 0. "1.20.4-rc.1" gives 1, 20 and 4.
std::vector<std::uint64_t> versionNumbers(std::string_view text) {
    std::size_t end = text.find_first_of("-+");
    std::string_view core = text.substr(0, end);
    std::vector<std::uint64_t> numbers;
    std::uint64_t value = 0;
    // For a value up to this cap, ten times it plus a digit still fits in 64 bits. Above it,
    // further digits of that number are dropped.
    constexpr std::uint64_t kCap = std::numeric_limits<std::uint64_t>::max() / 10 - 9;
    // Runs one step past the end so that the last number, which no dot follows, is stored too.
    for (std::size_t i = 0; i <= core.size(); ++i) {
        if (i == core.size() || core[i] == '.') {
            numbers.push_back(value);
            value = 0;
        } else if (isDigit(core[i]) && value <= kCap) {
            // Valid versions hold at most 9 digits per number; the cap only keeps invalid text
            // from overflowing.
            value = value * 10 + static_cast<std::uint64_t>(core[i] - '0');
        }
    }
    return numbers;
}

// Decides by the numbers, then the pre-release, then the presence of a build part. A result of 0
// means equal rank, not equal text.
int compareVersions(std::string_view a, std::string_view b) {
    std::vector<std::uint64_t> numbersA = versionNumbers(a);
    std::vector<std::uint64_t> numbersB = versionNumbers(b);
    std::size_t count = std::max(numbersA.size(), numbersB.size());
    for (std::size_t i = 0; i < count; ++i) {
        // A missing number counts as 0, so "1.2" and "1.2.0" are equal here.
        std::uint64_t x = i < numbersA.size() ? numbersA[i] : 0;
        std::uint64_t y = i < numbersB.size() ? numbersB[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }

    std::string_view preA, preB;
    bool hasPreA = preRelease(a, preA);
    bool hasPreB = preRelease(b, preB);
    // With equal numbers a pre-release is older than the release it leads to: "1.2.0-rc.1" comes
    // before "1.2.0".
    if (hasPreA != hasPreB) return hasPreA ? -1 : 1;
    if (hasPreA) {
        int c = comparePreReleases(preA, preB);
        if (c != 0) return c;
    }

    bool buildA = a.find('+') != std::string_view::npos;
    bool buildB = b.find('+') != std::string_view::npos;
    // Only the presence of a build part counts, not its content: "1.2.0+5" is newer than "1.2.0"
    // but ranks equal to "1.2.0+6".
    if (buildA != buildB) return buildA ? 1 : -1;
    return 0;
}

// Takes the third number of a 1.1.x or 1.2.x version as its protocol when it is 1 to 61, and gives
// 0 otherwise. "1.2.45" gives 45 and "1.2.62" gives 0. Suffixes are ignored, so "1.2.45-rc.1"
// gives 45 as well.
int legacyProtocol(std::string_view text) {
    if (!isValidVersion(text)) return 0;
    std::vector<std::uint64_t> numbers = versionNumbers(text);
    // The count is tested before the numbers are indexed, as a valid version may have two or four
    // of them.
    if (numbers.size() != 3 || numbers[0] != 1) return 0;
    if (numbers[1] != 1 && numbers[1] != 2) return 0;
    if (numbers[2] < 1 || numbers[2] > 61) return 0;
    return static_cast<int>(numbers[2]);
}

int compareReleases(int protocolA, std::string_view versionA, int protocolB,
                    std::string_view versionB) {
    // Two known, different protocols settle the order whatever the versions say. A protocol of 0
    // or less counts as unknown and leaves the decision to the steps below.
    if (protocolA > 0 && protocolB > 0 && protocolA != protocolB) {
        return protocolA < protocolB ? -1 : 1;
    }
    // The test for a positive protocol is needed because legacyProtocol gives 0 for other
    // versions, and an unknown protocol of 0 would otherwise match it.
    bool legacyA = protocolA > 0 && protocolA == legacyProtocol(versionA);
    bool legacyB = protocolB > 0 && protocolB == legacyProtocol(versionB);
    // Within one protocol the legacy numbering is older, even where its numbers are higher. With
    // protocol 45 on both sides, "1.2.45" comes before "0.9.0", although compareVersions alone
    // would say the opposite.
    if (protocolA == protocolB && legacyA != legacyB) return legacyA ? -1 : 1;
    return compareVersions(versionA, versionB);
}

bool isLatestWord(std::string_view setting) {
    // Both comparisons are exact, so different case or added blanks do not match.
    return setting == kLatestRelease || setting == kLatestSnapshot;
}

}  // namespace launcher
