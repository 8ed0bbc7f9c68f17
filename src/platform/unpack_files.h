// File creation for unpacking archives: new files and folders only, never through a link, never
// over something that is already there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace launcher::platform {

// `folder` joined with a relative path given as UTF-8 bytes ("a/b.txt"). Never throws: bytes that
// the platform cannot name a file with give an empty path.
std::filesystem::path joinUtf8(const std::filesystem::path& folder, std::string_view relative);

// True when anything (file, folder, symbolic link, junction, device) is at the path. Links are
// not followed.
bool anythingAt(const std::filesystem::path& path);

// Creates one folder. True when it was made, or when a real folder (not a link to one) is
// already there.
bool makeFolder(const std::filesystem::path& path);

enum class NewFileStatus { created, exists, failed };

// A file this process has just created for writing. Move-only; the destructor closes it.
class NewFile {
public:
    NewFile() = default;
    ~NewFile() { close(); }
    NewFile(NewFile&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }
    NewFile& operator=(NewFile&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = other.handle_;
            other.handle_ = -1;
        }
        return *this;
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Creates the file; fails with `exists` when anything is at the path, links included (the
    // link is neither followed nor replaced). The file is readable by everyone and writable by
    // its owner (within the user's file-creation mask); `executable` adds execute rights where
    // the platform has them.
    NewFileStatus create(const std::filesystem::path& path, bool executable);
    bool isOpen() const { return handle_ >= 0; }
    // Writes all bytes. False on any failure (disk full, I/O error).
    bool write(const void* data, std::size_t size);
    // Closes the file; false when the system reports a failure. Closing a closed file is true.
    bool close();

private:
    std::intptr_t handle_ = -1;
};

}  // namespace launcher::platform
