// Launch profiles: the named ways to start the game, the selection and the last news seen.
//
// Stored in "launcher_profiles.dat" (a "BWRF" record file of kind "LPRF"); an older text form
// (the same path with the extension ".txt") is read when the binary file is missing or damaged,
// and never written. The store always holds at least one profile once loaded. UI thread only;
// jobs get copies of the profile they need.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/version.h"

namespace launcher {

class LauncherLog;

// What the launcher window does while the game runs.
enum class LauncherVisibility : std::uint8_t { close = 0, hide = 1, keep = 2 };

// The stored word: "close", "hide", "keep".
const char* visibilityWord(LauncherVisibility visibility);
// The label on screen: "Close when the game starts", "Hide while playing", "Keep open".
const char* visibilityLabel(LauncherVisibility visibility);
// The value whose word matches exactly, else `fallback`.
LauncherVisibility parseVisibility(std::string_view word, LauncherVisibility fallback);

inline constexpr std::size_t kMaxProfileNameBytes = 64;
inline constexpr std::int32_t kMaxProfileSide = 16384;

struct Profile {
    std::string name = "Brickwald";        // not empty, at most 64 bytes, unique in the store
    std::string version = kLatestRelease;  // a version id, kLatestRelease or kLatestSnapshot
    std::string gameDir;                   // UTF-8 path; empty: the data folder
    std::int32_t width = 0;                // 0 to 16384; 0: the game's own default
    std::int32_t height = 0;
    bool fullscreen = false;
    std::string args;  // extra game arguments on one line, split by splitArgs
    LauncherVisibility visibility = LauncherVisibility::hide;
    bool operator==(const Profile&) const = default;
};

// The default profile: a default-constructed Profile (named "Brickwald").
Profile defaultProfile();

class ProfileStore {
public:
    std::vector<Profile> profiles;
    std::string selectedProfile;  // name of the selected profile
    std::string lastNewsSeen;     // kept and written back unchanged
    std::string loadMessage;      // a problem found while loading, for the log; empty if none

    // Replaces the store with what the file (or, when it is missing or damaged, the text form)
    // holds. A damaged file is moved aside and described in loadMessage. Returns false only when
    // the text form was the source and could not be read.
    bool loadProfiles(const std::filesystem::path& path);

    // Writes the store atomically. On failure logs (error) "Could not save " + path + ": " + the
    // reason and returns false; the previous file stays intact.
    bool saveProfiles(const std::filesystem::path& path, LauncherLog& log) const;

    // Index of the profile with exactly this name, or -1.
    int findProfile(std::string_view name) const;

    // The selected profile; falls back to the first one (and selects it), adding the default
    // profile when the list is empty. The reference stays valid until the list changes.
    Profile& currentProfile();

    void addProfile(const Profile& profile);
    // Replaces the profile at `index` (ignored when out of range).
    void updateProfile(int index, const Profile& profile);
    // Removes the profile at `index` and selects the first one left; the last profile is never
    // removed. False when nothing was removed.
    bool removeProfile(int index);

    // Why `name` (already trimmed) cannot name the profile at `index` (-1: a new one): "Give the
    // profile a name", "That name is too long" (the store keeps at most kMaxProfileNameBytes, so
    // a longer name would come back cut short), "That name is taken"; empty when it can.
    std::string nameProblem(std::string_view name, int index) const;

    // Every profile's version setting, in the list's order.
    std::vector<std::string> versionSettings() const;

    // The payload of the "LPRF" record file for this store.
    std::string buildPayload() const;

private:
    // `taken`: the names already in the list, kept up to date.
    void readTextForm(std::string_view text, std::unordered_set<std::string>& taken);
};

// The path of the text form: the profiles path with its extension replaced by ".txt".
std::filesystem::path profilesTextPath(const std::filesystem::path& path);

}  // namespace launcher
