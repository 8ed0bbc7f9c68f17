// Unpacked files on Windows.
//
// Implements: UTF-8 names turned into UTF-16 (invalid UTF-8 gives no name), new files with
// CreateFileW(CREATE_NEW | FILE_FLAG_OPEN_REPARSE_POINT), so an existing name, a symbolic link or
// a junction is never opened or replaced; folders with CreateDirectoryW and a check that what was
// there is a real folder, not a reparse point.
// Each file is flushed to the disk (FlushFileBuffers) as it is closed; NTFS journals the folders.
// Access lists: each file and folder takes the list its folder passes on, which inside the data
// folder lets the user alone in (makePrivateFolder), as the Linux side's files keep the usual modes
// inside the owner-only data folder.
// Leaves out: execute rights (Windows has none to set), times and owners.
#include <windows.h>

#include <climits>
#include <string>

#include "platform/unpack_files.h"

namespace launcher::platform {

std::filesystem::path joinUtf8(const std::filesystem::path& folder, std::string_view relative) {
    if (relative.empty()) return folder;
    if (relative.size() > INT_MAX) return {};
    int length = static_cast<int>(relative.size());
    int count =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, relative.data(), length, nullptr, 0);
    if (count <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(count), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, relative.data(), length, wide.data(),
                          count);
    if (wide.find(L'\0') != std::wstring::npos) return {};
    return folder / std::filesystem::path(wide);
}

bool anythingAt(const std::filesystem::path& path) {
    // GetFileAttributesW reports a link's own attributes; it does not follow it.
    if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    DWORD error = ::GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

bool makeFolder(const std::filesystem::path& path) {
    if (::CreateDirectoryW(path.c_str(), nullptr)) return true;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return false;
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

NewFileStatus NewFile::create(const std::filesystem::path& path, bool) {
    discard();
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = ::GetLastError();
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? NewFileStatus::exists
                                                                           : NewFileStatus::failed;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    return NewFileStatus::created;
}

bool NewFile::write(const void* data, std::size_t size) {
    if (handle_ < 0) return false;
    HANDLE file = reinterpret_cast<HANDLE>(handle_);
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!::WriteFile(file, bytes, chunk, &written, nullptr) || written == 0) return false;
        bytes += written;
        size -= written;
    }
    return true;
}

bool NewFile::close() {
    if (handle_ < 0) return true;
    HANDLE file = reinterpret_cast<HANDLE>(handle_);
    handle_ = -1;
    const bool flushed = ::FlushFileBuffers(file) != 0;
    return (::CloseHandle(file) != 0) && flushed;
}

void NewFile::discard() {
    if (handle_ < 0) return;
    ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
}

bool commitUnpackedTree(const std::filesystem::path&) {
    return true;
}

}  // namespace launcher::platform
