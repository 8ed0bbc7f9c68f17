// Whether another local user could change what a folder holds. The launcher keeps logins, keys and
// game programs only in a data folder that is its user's alone: in a folder others can write, they
// could replace a game program, the identity key or the saved login.
#pragma once

#include <filesystem>
#include <string>

namespace launcher::platform {

// True when only this user (and the system) can change what `folder` holds. On Linux: the folder
// (links followed) belongs to this user and neither its group (unless that is the user's own
// private group) nor others may write to it; every folder above it belongs to this user or to
// root and lets nobody else rename what it holds (others may write only where the sticky bit
// keeps them to their own entries, as in /tmp); and every link on the way belongs to this user
// or to root. Otherwise false, with the reason as a
// phrase in `reason` ("it belongs to another user", "other users can write to it", ...). Windows:
// true; the user's profile folders are the user's, and the launcher's files carry owner-only
// access lists.
bool folderIsPrivate(const std::filesystem::path& folder, std::string& reason);

}  // namespace launcher::platform
