// File services on Linux: owner-only files and data folder, files opened only when they are
// regular files reached without a link, close-on-exec for descriptors made elsewhere, fsync for
// commits, a folder fsync so that a rename survives a power cut, and owner-only creation for
// secrets.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/file_system.h"

namespace launcher::platform {

std::FILE* openFile(const std::filesystem::path& path, const char* mode) {
    const std::string_view text = mode;
    const bool writes = text.find_first_of("wa") != std::string_view::npos;
    const bool both = text.find('+') != std::string_view::npos;
    // O_NOFOLLOW: a link planted at the name fails the open rather than leading the write (or the
    // read) somewhere else. O_NONBLOCK: a FIFO at the name opens at once instead of waiting for a
    // writer or reader forever; the fstat below then refuses it. Truncating waits for that check.
    int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    if (writes) {
        flags |= O_CREAT | (both ? O_RDWR : O_WRONLY);
        if (text.find('a') != std::string_view::npos) flags |= O_APPEND;
    } else {
        flags |= both ? O_RDWR : O_RDONLY;
    }
    const int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0) return nullptr;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EINVAL;  // a folder, pipe, socket or device: never one of the launcher's files
        return nullptr;
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0 ||
        (writes && text.find('w') != std::string_view::npos && ::ftruncate(fd, 0) != 0)) {
        const int why = errno;
        ::close(fd);
        errno = why;
        return nullptr;
    }
    // A file an older launcher made with the usual mode becomes private too; a file of another
    // user's cannot be changed, and is written as it is.
    if (writes) (void)::fchmod(fd, 0600);
    std::FILE* file = ::fdopen(fd, mode);
    if (file == nullptr) ::close(fd);
    return file;
}

PrivateFolder makePrivateFolder(const std::filesystem::path& folder, bool tightenExisting) {
    std::error_code ec;
    if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), ec);
    if (::mkdir(folder.c_str(), 0700) == 0) {
        (void)::chmod(folder.c_str(), 0700);  // whatever the file-creation mask took away
        return PrivateFolder::made;
    }
    struct stat info;
    if (errno != EEXIST || ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return PrivateFolder::failed;
    }
    if (info.st_uid != ::geteuid()) return PrivateFolder::notOwned;
    if ((info.st_mode & 077) != 0 && !tightenExisting) return PrivateFolder::notOwned;
    if ((info.st_mode & 077) == 0) return PrivateFolder::kept;
    return ::chmod(folder.c_str(), info.st_mode & 0700) == 0 ? PrivateFolder::tightened
                                                             : PrivateFolder::kept;
}

bool keepFromChildren(std::intptr_t handle) {
    const int fd = static_cast<int>(handle);
    const int flags = ::fcntl(fd, F_GETFD);
    return flags >= 0 && ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) == 0;
}

bool commitFile(std::FILE* file) {
    return ::fsync(::fileno(file)) == 0;
}

void syncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool writeOwnerOnlyFile(const std::filesystem::path& path, std::string_view bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    bool ok = true;
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (!ok) ::unlink(path.c_str());
    return ok;
}

}  // namespace launcher::platform
