// File system services that differ between operating systems.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>

namespace launcher::platform {

// Opens a file with a C stdio mode ("rb", "wb", "ab"). The one place that turns a path into the
// native file name (bytes on Linux, UTF-16 on Windows). On Linux the descriptor is closed on exec,
// so the game and other started programs do not inherit the launcher's open files. Null on
// failure.
std::FILE* openFile(const std::filesystem::path& path, const char* mode);

// Marks an open descriptor or socket made by a library that does not ask for it itself (ENet's
// sockets) so that started programs never inherit it: FD_CLOEXEC on Linux, a handle that is not
// inheritable on Windows. False when the system refused.
bool keepFromChildren(std::intptr_t handle);

// Commits an open file's data to the disk (fsync / _commit). True on success.
bool commitFile(std::FILE* file);

// Makes a rename inside `folder` durable (fsync of the folder on Linux; nothing on Windows).
void syncFolder(const std::filesystem::path& folder);

// Creates a new file readable and writable by its owner only and writes the bytes. Fails when the
// file already exists. For secret keys.
bool writeOwnerOnlyFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace launcher::platform
