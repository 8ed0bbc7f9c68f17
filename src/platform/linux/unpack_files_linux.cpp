// Unpacked files on Linux.
//
// Implements: new files with open(O_CREAT | O_EXCL | O_NOFOLLOW), so an existing name or a
// symbolic link is never opened; folders with mkdir and an lstat check of what was there; an
// unpacked tree made durable with one syncfs of its file system.
// Leaves out: setting times or owners (the unpacked files belong to the launcher's user).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/unpack_files.h"

namespace launcher::platform {

std::filesystem::path joinUtf8(const std::filesystem::path& folder, std::string_view relative) {
    // Linux file names are bytes; UTF-8 text is used as it stands.
    return folder / std::filesystem::path(std::string(relative));
}

bool anythingAt(const std::filesystem::path& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

bool makeFolder(const std::filesystem::path& path) {
    if (::mkdir(path.c_str(), 0755) == 0) return true;
    if (errno != EEXIST) return false;
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

NewFileStatus NewFile::create(const std::filesystem::path& path, bool executable) {
    discard();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    executable ? 0755 : 0644);
    if (fd < 0) return errno == EEXIST ? NewFileStatus::exists : NewFileStatus::failed;
    handle_ = fd;
    return NewFileStatus::created;
}

bool NewFile::write(const void* data, std::size_t size) {
    if (handle_ < 0) return false;
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(static_cast<int>(handle_), bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool NewFile::close() {
    if (handle_ < 0) return true;
    int fd = static_cast<int>(handle_);
    handle_ = -1;
    // Starts writing the file's data out now, without waiting for it, so that the disk works
    // while the rest of the archive is unpacked and commitUnpackedTree's syncfs finds little left
    // to wait for. Only a hint: the syncfs is what makes the tree durable.
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    return ::close(fd) == 0;
}

void NewFile::discard() {
    if (handle_ < 0) return;
    ::close(static_cast<int>(handle_));
    handle_ = -1;
}

bool commitUnpackedTree(const std::filesystem::path& root) {
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::syncfs(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace launcher::platform
