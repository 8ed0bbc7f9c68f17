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

// Makes every file and folder below `root` durable, before the tree is renamed into place, so
// that a power cut never leaves a version folder with empty or partial files. Linux: one syncfs of
// the file system `root` is on, which writes out the data of every file and the entries of every
// folder at once (an fsync per file costs a journal commit each: about 4 ms, seconds for a build
// of thousands of files). Windows: the files were flushed as they were closed (NewFile::close)
// and NTFS journals the folders. False when the system reports a failure.
bool commitUnpackedTree(const std::filesystem::path& root);

// Creates one folder. True when it was made, or when a real folder (not a link to one) is
// already there.
bool makeFolder(const std::filesystem::path& path);

enum class NewFileStatus { created, exists, failed };

// A file this process has just created for writing. Move-only; the destructor closes it without
// committing it (a file given up on).
class NewFile {
public:
    NewFile() = default;
    ~NewFile() { discard(); }
    NewFile(NewFile&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }
    NewFile& operator=(NewFile&& other) noexcept {
        if (this != &other) {
            discard();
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
    // On Windows the file's data is flushed to the disk first (see commitUnpackedTree).
    bool close();
    // Closes the file without flushing it: a file given up on.
    void discard();

private:
    std::intptr_t handle_ = -1;
};

}  // namespace launcher::platform
