// Choosing the unpacker by the archive's name, the member-name rules and the limits in use.
#include "release/archive.h"

#include <string>
#include <system_error>
#include <utility>

namespace launcher {

namespace {

constexpr std::size_t kMaxNameBytes = 1024;
constexpr std::size_t kMaxComponentBytes = 255;

// Works on ASCII only, whatever the locale, so the bytes of multi-byte UTF-8 characters pass
// unchanged.
char asciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Windows reserves these base names in every folder, with any extension.
bool isReservedDeviceName(std::string_view component) {
    // Cuts at the first dot, so "nul.tar.gz" is tested as "NUL"; without a dot the whole component
    // is taken.
    std::string base(component.substr(0, component.find('.')));
    for (char& c : base)
        c = asciiUpper(c);
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
    if (base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT"))) {
        // COM1 to COM9 and LPT1 to LPT9 are reserved; "COM0" and "COM10" pass.
        return base[3] >= '1' && base[3] <= '9';
    }
    return false;
}

// `component` must not be empty, because back() is read below; safeArchivePath skips empty ones
// first.
bool isSafeComponent(std::string_view component) {
    if (component == ".." || component.size() > kMaxComponentBytes) return false;
    for (char c : component) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and fail the
        // control-byte test.
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return false;
        if (c == '"' || c == '*' || c == '<' || c == '>' || c == '?' || c == '|') return false;
    }
    if (component.back() == '.' || component.back() == ' ') return false;
    return !isReservedDeviceName(component);
}

}  // namespace

// `cancel` and `written` stay null; a caller that wants them sets them on the result.
UnpackLimits gameUnpackLimits() {
    return UnpackLimits{kGameMaxFileBytes, kGameMaxTotalBytes, kMaxArchiveEntries, {}};
}

UnpackLimits launcherUnpackLimits(std::function<bool(std::string_view)> filter) {
    return UnpackLimits{kLauncherMaxBytes, kLauncherMaxBytes, kMaxArchiveEntries,
                        std::move(filter)};
}

bool safeArchivePath(std::string_view name, std::string& normalized) {
    // Cleared first and filled only at the end, so a refused name never leaves a partial path
    // behind.
    normalized.clear();
    if (name.size() > kMaxNameBytes) return false;
    if (name.empty()) return true;
    if (name.front() == '/' || name.find('\\') != std::string_view::npos ||
        name.find(':') != std::string_view::npos) {
        return false;
    }
    std::string result;
    std::size_t start = 0;
    // Each round takes the text up to the next slash or the end. "a//./b/" gives "a", "", ".", "b"
    // and "", and joins to "a/b". The last round sets `start` past the size, which ends the loop.
    while (start <= name.size()) {
        std::size_t slash = name.find('/', start);
        if (slash == std::string_view::npos) slash = name.size();
        std::string_view component = name.substr(start, slash - start);
        start = slash + 1;
        if (component.empty() || component == ".") continue;
        if (!isSafeComponent(component)) return false;
        if (!result.empty()) result += '/';
        result += component;
    }
    normalized = std::move(result);
    return true;
}

bool checkUnpackFolder(const std::filesystem::path& folder, std::string& error) {
    std::error_code ec;
    bool ok = std::filesystem::is_directory(folder, ec) && !ec;
    // Emptiness is asked only of an existing folder, and an error from either query counts as
    // failure.
    if (ok) ok = std::filesystem::is_empty(folder, ec) && !ec;
    if (!ok) error = "The unpack folder must exist and be empty";
    return ok;
}

bool unpackArchive(const std::filesystem::path& archive, const std::filesystem::path& folder,
                   std::string& error, const UnpackLimits& limits) {
    // u8string gives UTF-8 on every platform, unlike string(), whose encoding on Windows depends
    // on the system.
    std::u8string utf8 = archive.filename().u8string();
    std::string name(utf8.begin(), utf8.end());
    for (char& c : name)
        c = asciiLower(c);
    // Only the name decides here; the contents are left to the chosen unpacker.
    if (endsWith(name, ".zip")) return unpackZip(archive, folder, error, limits);
    if (endsWith(name, ".tar.gz") || endsWith(name, ".tgz")) {
        return unpackTarGz(archive, folder, error, limits);
    }
    error = "Unknown archive type: " + name;
    return false;
}

}  // namespace launcher
