// The release catalogue: reading the releases folder, building and signing entries.
#include "releases.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <set>

#include "crypto/crypto.h"
#include "crypto/encoding.h"
#include "service.h"

namespace launcher::service {

namespace {

// Turns a folder of releases into a signed catalogue, kept up to date without a restart. Each call
// of list walks the release folders, compares a fingerprint of sizes and times with the cached
// one, and has build read, check and sign again only what changed. Lookups of build files go
// through the same list, so they see what the manifests see. The key must be loaded before the
// first list, because cached entries keep the signature they were built with.
constexpr std::size_t kMaxMetadataBytes = 256 * 1024;

std::int64_t modifiedSeconds(const std::filesystem::path& path) {
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(path, ec);
    // A file that is missing or can't be read counts as time 0, so its later appearance changes
    // the fingerprint.
    if (ec) return 0;
    const auto system = std::chrono::file_clock::to_sys(time);
    return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

// Copies a member of the metadata into the entry when it has the given type.
void copyString(const nlohmann::json& from, nlohmann::json& to, const char* key) {
    const auto it = from.find(key);
    // A member of another type is dropped without an error: "version": 12 leaves the entry without
    // a version, and parseReleaseEntry then judges the result.
    if (it != from.end() && it->is_string()) to[key] = it->get<std::string>();
}

}  // namespace

// Accepts a name as one plain path part. The leading dot rule refuses ".", ".." and hidden files,
// and "/" is not among the extra marks, so "1.2.0" passes and "../x" doesn't.
bool isSafeName(std::string_view name) {
    return !name.empty() && name.size() <= 128 && name.front() != '.' && onlyChars(name, "+-._");
}

Releases::Releases(std::filesystem::path folder) : folder_(std::move(folder)) {}

bool Releases::loadKey(const std::filesystem::path& keyFile, std::string& error) {
    if (!release_signing::readKeyFile(keyFile, key_, error)) {
        // The path is put in front of the reader's own message so that the log shows which key
        // file failed.
        error = keyFile.string() + ": " + error;
        return false;
    }
    return true;
}

std::array<std::uint8_t, 32> Releases::publicKey() const {
    return release_signing::publicKeyOf(key_);
}

// Gives one line per file, as in "rel/release.json:412:1700000000", from path, size and time.
// Contents are not read, which keeps the check cheap enough to run on every list.
std::string Releases::fingerprintOf(const std::filesystem::path& dir) const {
    std::string print;
    std::error_code ec;
    auto add = [&](const std::filesystem::path& path) {
        std::error_code sizeError;
        const auto size = std::filesystem::file_size(path, sizeError);
        print += path.string() + ":" + std::to_string(sizeError ? 0 : size) + ":" +
                 std::to_string(modifiedSeconds(path)) + "\n";
    };
    add(dir / "release.json");
    std::vector<std::filesystem::path> files;
    for (auto it = std::filesystem::recursive_directory_iterator(dir / "files", ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec)) files.push_back(it->path());
    }
    // Directory order is not fixed. Unsorted, the same files could give a different text and cause
    // a needless rebuild and signing.
    std::sort(files.begin(), files.end());
    for (const auto& file : files)
        add(file);
    return print;
}

// Fills `out` step by step, so after a false return it may hold a mix of old and new values and
// must not be used.
bool Releases::build(const std::filesystem::path& dir, CatalogueRelease& out, std::string& error) {
    std::string text;
    if (!readWholeFile(dir / "release.json", kMaxMetadataBytes, text)) {
        error = "no readable release.json";
        return false;
    }
    const nlohmann::json meta = nlohmann::json::parse(text, nullptr, false);
    if (!meta.is_object()) {
        error = "release.json is not a JSON object";
        return false;
    }
    nlohmann::json entry = nlohmann::json::object();
    for (const char* key :
         {"kind", "channel", "version", "commit", "title", "notes", "released_at"}) {
        copyString(meta, entry, key);
    }
    // Also reached when the member was there but not a string, since copyString left it out.
    if (!entry.contains("released_at"))
        entry["released_at"] = isoTime(modifiedSeconds(dir / "release.json"));
    if (const auto protocol = meta.find("protocol"); protocol != meta.end()) {
        // Unlike the text members, a wrong type here rejects the whole release instead of being
        // dropped.
        if (!protocol->is_number_integer()) {
            error = "\"protocol\" is not an integer";
            return false;
        }
        entry["protocol"] = protocol->get<std::int64_t>();
    }

    out.builds.clear();
    nlohmann::json files = nlohmann::json::object();
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(dir / "files", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string platform = it->path().filename().string();
        // Stray files and oddly named folders are passed over, not treated as errors. The name
        // becomes the platform key and part of the download address.
        if (!it->is_directory(ec) || platform.size() > 32 || !isSafeName(platform)) continue;
        std::vector<std::filesystem::path> candidates;
        for (auto file = std::filesystem::directory_iterator(it->path(), ec);
             !ec && file != std::filesystem::directory_iterator(); file.increment(ec)) {
            if (file->is_regular_file(ec) && isSafeName(file->path().filename().string())) {
                candidates.push_back(file->path());
            }
        }
        // Two builds would leave it unclear which one the platform's single record describes, and
        // an empty folder has none to describe.
        if (candidates.size() != 1) {
            error = "files/" + platform + " must hold exactly one build file";
            return false;
        }
        if (!release_signing::buildFileRecord(candidates[0], files[platform], error)) return false;
        out.builds.push_back({platform, candidates[0].filename().string(), candidates[0]});
    }
    entry["files"] = files;

    // Compact, keys in byte order: the text that is signed and handed out byte for byte.
    const std::string entryText = entry.dump();
    Release release;
    // The finished text is parsed back before signing, so an entry the parser refuses is never
    // signed.
    if (!parseReleaseEntry(entryText, release, &error)) return false;
    release.entry = entryText;
    release.signature = release_signing::signReleaseEntry(entryText, key_);
    release.keyId = key_.keyId;
    out.release = std::move(release);
    return true;
}

// Returns copies, so callers can use the result after the lock is released while another request
// changes the cache.
std::vector<CatalogueRelease> Releases::list() {
    std::vector<CatalogueRelease> result;
    if (folder_.empty()) return result;
    std::lock_guard lock(mutex_);
    std::set<std::string> seen;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(folder_, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!it->is_directory(ec) || !isSafeName(name)) continue;
        seen.insert(name);
        const std::string print = fingerprintOf(it->path());
        Cached& cached = cache_[name];
        // A new cache entry has an empty fingerprint, while a computed one has at least the
        // release.json line, so a first sight always builds. A failed build is remembered too: it
        // is logged once and tried again only when its files change.
        if (cached.fingerprint != print) {
            cached.fingerprint = print;
            std::string error;
            cached.value.folder = name;
            cached.good = build(it->path(), cached.value, error);
            if (!cached.good) {
                std::cerr << "account-service: skipping release " << name << ": " << error
                          << std::endl;
            }
        }
        if (cached.good) result.push_back(cached.value);
    }
    // Forgets folders that are gone, so the cache doesn't grow, and one that returns is built
    // afresh.
    std::erase_if(cache_, [&](const auto& item) { return !seen.count(item.first); });
    // Newest first, as the readers of the list expect; releases that compare equal stay in the
    // order the folder gave them.
    std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) {
        return isNewerRelease(a.release, b.release);
    });
    return result;
}

bool Releases::newsFile(std::string& text) const {
    // Read anew on each call, up to 1048576 bytes. False means there is no usable file.
    return !folder_.empty() && readWholeFile(folder_ / "news.json", 1u << 20, text);
}

bool Releases::buildFile(const std::string& folder, const std::string& platform,
                         const std::string& name, std::filesystem::path& path) {
    // The requested names are only compared with catalogue entries and never joined into a path,
    // so only a listed build can be reached. A release whose build failed is not found.
    for (const CatalogueRelease& item : list()) {
        if (item.folder != folder) continue;
        for (const CatalogueBuild& build : item.builds) {
            if (build.platform == platform && build.name == name) {
                path = build.path;
                return true;
            }
        }
    }
    return false;
}

}  // namespace launcher::service
