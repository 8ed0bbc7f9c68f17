/*
 * Keeps the launch profiles in memory and moves them between that list and a record file of tagged
 * fields. Loading tries the record file first; when that fails it reads key and value lines from
 * the text form, and both paths clean the texts, bound the sizes and drop empty or repeated names.
 * Either way loading ends with at least one profile and a selection that names one of them. The
 * selection is held as a name, not an index, so currentProfile searches the list and repairs a
 * name that no longer matches.
 */
#include "profiles/profile_store.h"

#include <algorithm>
#include <unordered_set>

#include "base/files.h"
#include "base/log.h"
#include "base/number_text.h"
#include "base/record_file.h"
#include "base/text.h"

namespace launcher {

namespace {

constexpr std::string_view kProfilesKind = "LPRF";
constexpr std::size_t kMaxTextFormBytes = 1048576;

// Top-level tags.
constexpr std::uint32_t kTagSelected = 1;
constexpr std::uint32_t kTagLastNews = 2;
// Written once per profile, holding a nested record with its own numbering: tag 1 is the selection
// at the top but the name inside a profile. The numbers are stored in files, so changing one makes
// existing files read wrongly.
constexpr std::uint32_t kTagProfile = 3;
// Profile tags.
constexpr std::uint32_t kTagName = 1;
constexpr std::uint32_t kTagVersion = 2;
constexpr std::uint32_t kTagGameDir = 3;
constexpr std::uint32_t kTagWidth = 4;
constexpr std::uint32_t kTagHeight = 5;
constexpr std::uint32_t kTagFullscreen = 6;
constexpr std::uint32_t kTagArgs = 7;
constexpr std::uint32_t kTagVisibility = 8;

// cleanText, trimText, then the first 64 bytes (which may split a multi-byte character).
std::string profileName(std::string_view raw) {
    std::string name = trimText(cleanText(raw));
    if (name.size() > kMaxProfileNameBytes) name.resize(kMaxProfileNameBytes);
    return name;
}

// Limits the value while it is still 64 bits wide. Cast first, 4294967297 would wrap to 1; this
// way it becomes 16384.
std::int32_t storedSide(std::uint64_t value) {
    return static_cast<std::int32_t>(std::min<std::uint64_t>(value, kMaxProfileSide));
}

std::int32_t textSide(std::string_view value) {
    return std::clamp(leadingDecimal(value), 0, kMaxProfileSide);
}

}  // namespace

const char* visibilityWord(LauncherVisibility visibility) {
    switch (visibility) {
        case LauncherVisibility::close:
            return "close";
        case LauncherVisibility::hide:
            return "hide";
        case LauncherVisibility::keep:
            return "keep";
    }
    return "hide";
}

const char* visibilityLabel(LauncherVisibility visibility) {
    switch (visibility) {
        case LauncherVisibility::close:
            return "Close when the game starts";
        case LauncherVisibility::hide:
            return "Hide while playing";
        case LauncherVisibility::keep:
            return "Keep open";
    }
    return "Hide while playing";
}

LauncherVisibility parseVisibility(std::string_view word, LauncherVisibility fallback) {
    // Comparing against visibilityWord keeps reading and writing on the same words. A new
    // enumerator has to be added to this list as well, or its word would load as the fallback.
    for (LauncherVisibility v :
         {LauncherVisibility::close, LauncherVisibility::hide, LauncherVisibility::keep}) {
        if (word == visibilityWord(v)) return v;
    }
    return fallback;
}

Profile defaultProfile() {
    return Profile{};
}

std::filesystem::path profilesTextPath(const std::filesystem::path& path) {
    std::filesystem::path text = path;
    text.replace_extension(".txt");
    return text;
}

bool ProfileStore::loadProfiles(const std::filesystem::path& path) {
    profiles.clear();
    selectedProfile.clear();
    lastNewsSeen.clear();
    loadMessage.clear();

    std::error_code ec;
    // Anything at the name counts, a link or pipe too: readRecordFile refuses those, and they
    // are moved aside like a damaged file.
    bool exists = std::filesystem::exists(std::filesystem::symlink_status(path, ec));
    // The names taken so far: a store of many profiles loads in linear time.
    std::unordered_set<std::string> taken;
    RecordData data;
    // Why the file is refused goes unsaid: the message below says it is damaged and kept aside.
    std::string refused;
    if (exists && readRecordFile(path, kProfilesKind, data, refused)) {
        selectedProfile = recordText(data, kTagSelected);
        lastNewsSeen = recordText(data, kTagLastNews);
        for (const RecordField& field : data.fields) {
            if (field.tag != kTagProfile) continue;
            RecordData nested;
            // A nested record that cannot be read costs only that profile; the others still load.
            if (!readNestedRecord(std::string_view(data.payload).substr(field.offset, field.length),
                                  nested)) {
                continue;
            }
            std::string name = profileName(recordText(nested, kTagName));
            // The first profile with a name wins. Names are compared after cleaning and cutting,
            // so two long names that share their first 64 bytes count as the same.
            if (name.empty() || !taken.insert(name).second) continue;
            Profile profile = defaultProfile();
            profile.name = name;
            profile.version = cleanText(recordText(nested, kTagVersion));
            if (profile.version.empty()) profile.version = kLatestRelease;
            profile.gameDir = cleanText(recordText(nested, kTagGameDir));
            profile.width = storedSide(recordVarint(nested, kTagWidth));
            profile.height = storedSide(recordVarint(nested, kTagHeight));
            profile.fullscreen = recordVarint(nested, kTagFullscreen) != 0;
            profile.args = cleanText(recordText(nested, kTagArgs));
            profile.visibility =
                parseVisibility(recordText(nested, kTagVisibility), LauncherVisibility::hide);
            profiles.push_back(std::move(profile));
        }
        // A readable file without one usable profile still counts as loaded, so the text form is
        // not consulted.
        if (profiles.empty()) profiles.push_back(defaultProfile());
        // Called for its side effect: a stored selection that matches no profile is replaced by
        // the first profile's name.
        currentProfile();
        return true;
    }

    std::filesystem::path textPath = profilesTextPath(path);
    if (exists) {
        std::filesystem::path aside;
        std::string why;
        // Moving the damaged file away keeps its bytes from being replaced by the next save to
        // this path.
        std::string kept = moveAside(path, aside, why)
                               ? "kept as " + toUtf8(aside.filename())
                               : "could not be moved aside: " + why + "; it will be saved over";
        // This only words the message; the text form is read further down, whether or not the
        // record file existed.
        std::string next = std::filesystem::exists(textPath, ec)
                               ? "reading " + toUtf8(textPath.filename())
                               : std::string("the default profile");
        loadMessage = toUtf8(path) + " is damaged (" + kept + "): " + next;
    }

    std::string text;
    std::string unread;  // a missing text form is the usual case, not a failure to report
    bool textRead = readFileLimited(textPath, kMaxTextFormBytes, text, unread);
    // `taken` is still empty here, since names are added above only after the record file was read
    // successfully.
    if (textRead) readTextForm(text, taken);
    if (profiles.empty()) profiles.push_back(defaultProfile());
    currentProfile();
    // False still leaves a usable store holding the default profile, as on a first start with
    // neither file.
    return textRead;
}

void ProfileStore::readTextForm(std::string_view text, std::unordered_set<std::string>& taken) {
    // Profile keys apply to the profile of the last valid "profile" line; before the first one,
    // and after an invalid one, the top-level keys count instead.
    Profile* current = nullptr;
    forEachKeyValueLine(text, [&](std::string_view key, std::string_view rawValue) {
        std::string value = cleanText(rawValue);

        if (key == "profile") {
            std::string name = trimText(value);
            if (name.size() > kMaxProfileNameBytes) name.resize(kMaxProfileNameBytes);
            if (name.empty() || !taken.insert(name).second) {
                current = nullptr;
            } else {
                Profile profile = defaultProfile();
                profile.name = name;
                profiles.push_back(std::move(profile));
                // Growing the vector may move its elements, so the pointer is taken again after
                // each push_back. It stays valid between "profile" lines because nothing else in
                // this loop changes the list.
                current = &profiles.back();
            }
        } else if (!current) {
            if (key == "selectedProfile") selectedProfile = value;
            if (key == "lastNewsSeen") lastNewsSeen = value;
        } else if (key == "version") {
            current->version = value.empty() ? std::string(kLatestRelease) : value;
        } else if (key == "gameDir") {
            current->gameDir = value;
        } else if (key == "width") {
            current->width = textSide(value);
        } else if (key == "height") {
            current->height = textSide(value);
        } else if (key == "fullscreen") {
            current->fullscreen = value == "true";
        } else if (key == "args") {
            current->args = value;
        } else if (key == "visibility") {
            // An unknown word leaves the value as it was, which is the default unless an earlier
            // line set it.
            current->visibility = parseVisibility(value, current->visibility);
        }
    });
}

// The fields are cleaned again because `profiles` is public and addProfile and updateProfile store
// what they are given. The tags and value kinds must match what loadProfiles reads.
std::string ProfileStore::buildPayload() const {
    RecordWriter top;
    top.addText(kTagSelected, selectedProfile);
    if (!lastNewsSeen.empty()) top.addText(kTagLastNews, lastNewsSeen);
    for (const Profile& profile : profiles) {
        RecordWriter inner;
        inner.addText(kTagName, cleanText(profile.name));
        inner.addText(kTagVersion, cleanText(profile.version));
        inner.addText(kTagGameDir, cleanText(profile.gameDir));
        // Negative sides are raised to 0 before the unsigned cast; -1 would otherwise become a
        // huge number and load back as 16384.
        inner.addVarint(kTagWidth, static_cast<std::uint64_t>(std::max(profile.width, 0)));
        inner.addVarint(kTagHeight, static_cast<std::uint64_t>(std::max(profile.height, 0)));
        inner.addVarint(kTagFullscreen, profile.fullscreen ? 1 : 0);
        inner.addText(kTagArgs, cleanText(profile.args));
        // Stored as a word, so the file does not depend on the enum's numeric values.
        inner.addText(kTagVisibility, visibilityWord(profile.visibility));
        top.addRecord(kTagProfile, inner);
    }
    return top.payload();
}

bool ProfileStore::saveProfiles(const std::filesystem::path& path, LauncherLog& log) const {
    std::string error;
    if (writeRecordFile(path, kProfilesKind, buildPayload(), error)) return true;
    log.logError("Could not save " + toUtf8(path) + ": " + error);
    return false;
}

int ProfileStore::findProfile(std::string_view name) const {
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        if (profiles[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

Profile& ProfileStore::currentProfile() {
    if (profiles.empty()) profiles.push_back(defaultProfile());
    int index = findProfile(selectedProfile);
    if (index >= 0) return profiles[static_cast<std::size_t>(index)];
    // Not just a lookup: the fallback changes the stored selection, so the next save writes the
    // new name.
    selectedProfile = profiles.front().name;
    return profiles.front();
}

// The name is not checked here, so callers ask nameProblem first: an empty or repeated name would
// be dropped at the next load. Adding may also invalidate references from currentProfile.
void ProfileStore::addProfile(const Profile& profile) {
    profiles.push_back(profile);
}

void ProfileStore::updateProfile(int index, const Profile& profile) {
    if (index < 0 || index >= static_cast<int>(profiles.size())) return;
    // The selection is not adjusted. When the selected profile gets a new name, selectedProfile
    // must be set to it too, or currentProfile falls back to the first profile.
    profiles[static_cast<std::size_t>(index)] = profile;
}

bool ProfileStore::removeProfile(int index) {
    // Refusing to remove the last profile also guarantees that front() below has an element.
    if (index < 0 || index >= static_cast<int>(profiles.size()) || profiles.size() < 2)
        return false;
    profiles.erase(profiles.begin() + index);
    selectedProfile = profiles.front().name;
    return true;
}

std::string ProfileStore::nameProblem(std::string_view name, int index) const {
    if (name.empty()) return "Give the profile a name";
    // Counts bytes, not characters: 33 two-byte letters make 66 bytes and are refused.
    if (name.size() > kMaxProfileNameBytes) return "That name is too long";
    const int other = findProfile(name);
    // A profile may keep its own name. For a new one `index` is -1, so every match counts as
    // taken.
    if (other >= 0 && other != index) return "That name is taken";
    return {};
}

std::vector<std::string> ProfileStore::versionSettings() const {
    std::vector<std::string> settings;
    settings.reserve(profiles.size());
    for (const Profile& profile : profiles)
        settings.push_back(profile.version);
    return settings;
}

}  // namespace launcher
