/*
 * Builds, stores and checks the per-file record of an installed build. A list comes either from
 * walking and hashing a folder or from what the unpacking already hashed; both ways leave out the
 * launcher's own two files and sort by path, so their results are comparable. writeFileList and
 * readFileList mirror each other through the same kind and tags. Verification reads the stored
 * list first, hashes the folder only when that worked, and then matches the two by path.
 */
#include "release/installed_files.h"

#include <algorithm>
#include <map>
#include <system_error>

#include "base/files.h"
#include "base/record_file.h"
#include "release/manifests.h"

namespace launcher {

namespace {

constexpr std::string_view kListKind = "LFIL";
// The list and the nested record of one file number their tags separately, so kTagFile and
// kTagPath can both be 1.
constexpr std::uint32_t kTagFile = 1;
constexpr std::uint32_t kTagPath = 1;
constexpr std::uint32_t kTagSize = 2;
constexpr std::uint32_t kTagSha512 = 3;

// Compares the whole relative path, so only the two files at the top of the build are left out;
// "data/entry.json" would be listed like any other file.
bool isOwnFile(const std::string& relative) {
    return relative == kEntryFileName || relative == kFileListName;
}

void sortByPath(std::vector<InstalledFile>& files) {
    std::sort(files.begin(), files.end(),
              [](const InstalledFile& a, const InstalledFile& b) { return a.path < b.path; });
}

}  // namespace

bool listInstalledFiles(const std::filesystem::path& root, std::vector<InstalledFile>& files,
                        std::string& error, const std::atomic<bool>* cancel) {
    files.clear();
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(root, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::filesystem::directory_entry& entry = *it;
        std::error_code typeError;
        // Does not follow links: a link to a file is neither a folder nor a regular file here, so
        // it is listed without being hashed.
        const std::filesystem::file_status status = entry.symlink_status(typeError);
        if (std::filesystem::is_directory(status)) continue;
        InstalledFile file;
        const std::u8string relative = entry.path().lexically_relative(root).generic_u8string();
        file.path.assign(relative.begin(), relative.end());
        if (isOwnFile(file.path)) continue;
        if (std::filesystem::is_regular_file(status)) {
            file.size = entry.file_size(typeError);
            const std::optional<Sha512Digest> digest = sha512File(entry.path(), cancel);
            // Tested before the digest, so that a cancelled check is reported as cancelled and not
            // as an unreadable file.
            if (cancel != nullptr && cancel->load()) {
                error = "Cancelled";
                return false;
            }
            if (typeError || !digest) {
                error = "Could not read " + toUtf8(entry.path());
                return false;
            }
            file.sha512 = *digest;
        }
        files.push_back(std::move(file));
    }
    // An error while walking also ends the loop, so this tells a broken walk from a finished one.
    // After any failure `files` may hold an unsorted part of the list.
    if (ec) {
        error = "Could not read the folder " + toUtf8(root) + ": " + ec.message();
        return false;
    }
    sortByPath(files);
    return true;
}

std::vector<InstalledFile> fileListOfUnpacked(std::vector<InstalledFile> written,
                                              const std::string& root) {
    std::vector<InstalledFile> files;
    files.reserve(written.size());
    // The added slash keeps similar names apart: with root "build", "build/data/a" becomes
    // "data/a", while "build2/a" does not match. An empty root gives an empty prefix, which
    // matches every path and strips nothing.
    const std::string prefix = root.empty() ? std::string() : root + "/";
    for (InstalledFile& file : written) {
        if (!file.path.starts_with(prefix)) continue;  // outside the build (not in a sound one)
        file.path.erase(0, prefix.size());
        // Has to follow the stripping, since the own names are relative to the build's folder.
        if (isOwnFile(file.path)) continue;
        files.push_back(std::move(file));
    }
    sortByPath(files);
    return files;
}

bool writeFileList(const std::filesystem::path& root, const std::vector<InstalledFile>& files,
                   std::string& error) {
    RecordWriter list;
    for (const InstalledFile& file : files) {
        RecordWriter one;
        one.addText(kTagPath, file.path);
        one.addVarint(kTagSize, file.size);
        one.addBytes(kTagSha512, std::string_view(reinterpret_cast<const char*>(file.sha512.data()),
                                                  file.sha512.size()));
        list.addRecord(kTagFile, one);
    }
    return writeRecordFile(root / kFileListName, kListKind, list.payload(), error);
}

// Entries read before damage is met stay in `files`, so the list counts only when the status is
// `read`.
FileListStatus readFileList(const std::filesystem::path& root, std::vector<InstalledFile>& files) {
    files.clear();
    const std::filesystem::path path = root / kFileListName;
    RecordData data;
    std::string unread;  // missing or damaged is what the callers need to know
    if (!readRecordFile(path, kListKind, data, unread)) {
        std::error_code ec;
        return std::filesystem::exists(path, ec) ? FileListStatus::damaged
                                                 : FileListStatus::missing;
    }
    for (const RecordField& field : data.fields) {
        if (field.tag != kTagFile) continue;
        RecordData one;
        if (!readNestedRecord(std::string_view(data.payload).substr(field.offset, field.length),
                              one)) {
            return FileListStatus::damaged;
        }
        InstalledFile file;
        file.path = recordText(one, kTagPath);
        file.size = recordVarint(one, kTagSize);
        const std::string digest = recordBytes(one, kTagSha512);
        // One bad entry condemns the whole list. The length check also keeps the copy below within
        // the fixed-size digest array.
        if (file.path.empty() || digest.size() != file.sha512.size()) {
            return FileListStatus::damaged;
        }
        std::copy(digest.begin(), digest.end(), file.sha512.begin());
        files.push_back(std::move(file));
    }
    return FileListStatus::read;
}

VerifyReport verifyInstalledFiles(const std::filesystem::path& versionFolder,
                                  const std::atomic<bool>* cancel) {
    VerifyReport report;
    std::vector<InstalledFile> listed;
    report.list = readFileList(versionFolder, listed);
    // Without a readable list there is nothing to compare, so no file is hashed and the status
    // alone explains the empty report.
    if (report.list != FileListStatus::read) return report;
    std::vector<InstalledFile> found;
    if (!listInstalledFiles(versionFolder, found, report.error, cancel)) return report;

    // Points into `found`, which must stay unchanged while the map is in use.
    std::map<std::string, const InstalledFile*> there;
    for (const InstalledFile& file : found)
        there[file.path] = &file;
    for (const InstalledFile& file : listed) {
        const auto at = there.find(file.path);
        if (at == there.end()) {
            report.missing.push_back(file.path);
            continue;
        }
        if (at->second->size != file.size || at->second->sha512 != file.sha512) {
            report.changed.push_back(file.path);
        }
        // Matched paths leave the map, so what remains was never listed. Listed a and b against
        // found b and c gives a missing, b compared and c added. A path listed twice would be
        // reported missing the second time.
        there.erase(at);
    }
    for (const auto& [path, file] : there)
        report.added.push_back(path);
    return report;
}

}  // namespace launcher
