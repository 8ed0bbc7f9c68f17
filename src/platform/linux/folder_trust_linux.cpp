// Folder trust on Linux: owners and write bits of the folder, of every folder above it and of
// every symbolic link on the way, read with stat and lstat.
// A group's write bit counts only for a group of others: the user's own private group (named as
// the user, their primary group, with nobody else in it, as Debian and Ubuntu make for every user
// and whose write bit a umask of 002 sets) is the user.
// Left out: access control lists (setfacl).
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <system_error>
#include <vector>

#include "platform/folder_trust.h"

namespace launcher::platform {

namespace fs = std::filesystem;

namespace {

// True when `gid` is the user's private group: their primary group, named as they are, with no
// other member.
bool isOwnPrivateGroup(gid_t gid, uid_t me) {
    std::vector<char> buffer(65536);
    struct passwd user;
    struct passwd* foundUser = nullptr;
    if (::getpwuid_r(me, &user, buffer.data(), buffer.size() / 2, &foundUser) != 0 ||
        foundUser == nullptr || user.pw_gid != gid) {
        return false;
    }
    struct group group;
    struct group* foundGroup = nullptr;
    char* rest = buffer.data() + buffer.size() / 2;
    if (::getgrgid_r(gid, &group, rest, buffer.size() / 2, &foundGroup) != 0 ||
        foundGroup == nullptr || std::strcmp(group.gr_name, user.pw_name) != 0) {
        return false;
    }
    for (char** member = group.gr_mem; member != nullptr && *member != nullptr; ++member) {
        if (std::strcmp(*member, user.pw_name) != 0) return false;
    }
    return true;
}

// Whether another user may write into the folder described by `info`.
bool othersMayWrite(const struct stat& info, uid_t me) {
    if ((info.st_mode & S_IWOTH) != 0) return true;
    return (info.st_mode & S_IWGRP) != 0 && !isOwnPrivateGroup(info.st_gid, me);
}

// Whether a user other than this one and root may rename or replace what the folder holds.
bool othersMayReplaceEntries(const struct stat& info, uid_t me) {
    if (info.st_uid != me && info.st_uid != 0) return true;
    return othersMayWrite(info, me) && (info.st_mode & S_ISVTX) == 0;
}

}  // namespace

bool folderIsPrivate(const fs::path& folder, std::string& reason) {
    const uid_t me = ::geteuid();
    std::error_code ec;
    const fs::path absolute = fs::absolute(folder, ec);
    if (ec) {
        reason = "it cannot be found";
        return false;
    }
    // Links on the way: one that another user owns could be pointed elsewhere at any time.
    fs::path walked;
    for (const fs::path& part : absolute) {
        walked /= part;
        struct stat link;
        if (::lstat(walked.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && link.st_uid != me &&
            link.st_uid != 0) {
            reason = "the link " + walked.string() + " on the way to it belongs to another user";
            return false;
        }
    }
    const fs::path real = fs::canonical(absolute, ec);
    struct stat info;
    if (ec || ::stat(real.c_str(), &info) != 0) {
        reason = "it could not be made";
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        reason = "it is not a folder";
        return false;
    }
    if (info.st_uid != me) {
        reason = "it belongs to another user";
        return false;
    }
    if (othersMayWrite(info, me)) {
        reason = "other users can write to it";
        return false;
    }
    for (fs::path above = real.parent_path();; above = above.parent_path()) {
        if (::stat(above.c_str(), &info) != 0) {
            reason = "the folder " + above.string() + " above it cannot be read";
            return false;
        }
        if (othersMayReplaceEntries(info, me)) {
            reason = "other users can rename what " + above.string() + ", a folder above it, holds";
            return false;
        }
        if (above == above.parent_path()) break;
    }
    reason.clear();
    return true;
}

}  // namespace launcher::platform
