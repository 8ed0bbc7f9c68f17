// File system services that differ between operating systems.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>

namespace launcher::platform {

// Opens a file with a C stdio mode ("rb", "wb", "ab"). The one place that turns a path into the
// native file name (bytes on Linux, UTF-16 on Windows). On Linux the descriptor is closed on exec,
// so the game and other started programs do not inherit the launcher's open files, and a file
// opened for writing is readable and writable by its owner only (0600, also when it was there
// before), and only a regular file is opened, never through a symbolic link at `path` (links in
// the folders above it are followed): a link, folder or pipe at the name gives null, and a pipe
// never makes the open wait. Null on failure.
std::FILE* openFile(const std::filesystem::path& path, const char* mode);

// Marks an open descriptor or socket made by a library that does not ask for it itself (ENet's
// sockets) so that started programs never inherit it: FD_CLOEXEC on Linux, a handle that is not
// inheritable on Windows. False when the system refused.
bool keepFromChildren(std::intptr_t handle);

// Commits an open file's data to the disk (fsync / _commit). True on success.
bool commitFile(std::FILE* file);

// Makes a rename inside `folder` durable (fsync of the folder on Linux; nothing on Windows).
void syncFolder(const std::filesystem::path& folder);

enum class PrivateFolder {
    made,       // it was missing and has been created owner-only
    kept,       // it was there, owner-only already (or the platform has no such modes)
    tightened,  // it was there and open to others; it is owner-only now
    notOwned,   // it belongs to another user (or was not to be changed): left as it is
    failed      // it could not be created
};

// Creates the folder (with any missing parents, made the usual way) readable, writable and
// searchable by its owner only (0700 on Linux). An existing one is made so when `tightenExisting`
// is set and this user owns it; otherwise it is left as it is (notOwned). Links are followed: the
// folder is what the path leads to.
PrivateFolder makePrivateFolder(const std::filesystem::path& folder, bool tightenExisting);

// Creates a new file readable and writable by its owner only and writes the bytes. Fails when the
// file already exists. For secret keys.
bool writeOwnerOnlyFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace launcher::platform
