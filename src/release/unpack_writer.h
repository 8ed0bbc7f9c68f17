// The writing half of a tar.gz unpacking, on a thread of its own (a zip's members are written by
// the threads that inflate them). The unpacker (reading, inflating, checking names and limits,
// creating each file) hands over every created file and then its bytes, in order; the writer
// writes them, closes the files and, when asked, hashes each file's bytes with SHA-512 as they go
// by. The two halves overlap, so unpacking a build costs about the
// slower of the two instead of their sum, and the list of installed files needs no second read.
//
// Memory: at most kBlocks blocks of kBlockBytes in flight (1 MiB); the unpacker waits while all
// of them are full.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/hand_off.h"
#include "platform/unpack_files.h"
#include "release/archive.h"
#include "release/installed_files.h"

namespace launcher {

class UnpackWriter {
public:
    static constexpr std::size_t kBlockBytes = 262144;
    static constexpr std::size_t kBlocks = 4;

    // When `written` is given, each file closed is added to it: its path as handed over, its
    // size and the SHA-512 of its bytes. Borrowed: it outlives the writer and is read after
    // finish().
    explicit UnpackWriter(std::vector<InstalledFile>* written = nullptr);
    ~UnpackWriter();  // files not closed yet are given up on
    UnpackWriter(const UnpackWriter&) = delete;
    UnpackWriter& operator=(const UnpackWriter&) = delete;

    // Takes over a file just created: the bytes given next are its bytes, until end().
    // `path` names it in errors and in the list (normalized, UTF-8). False once writing failed.
    bool begin(platform::NewFile file, std::string path);
    // Adds bytes to the file begun last. False once writing failed.
    bool write(const void* data, std::size_t size);
    // Closes the file begun last.
    void end();
    // Waits until everything handed over is written and closed. False with the first failure's
    // text: "Could not write " + path + " (disk full?)" for a write, "Could not write " + path for
    // a close. Nothing may be handed over after it.
    bool finish(std::string& error);

private:
    struct Block;
    // The file being written: only the writing thread touches it.
    struct Writing;

    void work(Block& block);  // on the writing thread
    bool failedNow() const { return failed_.load(std::memory_order_acquire); }

    std::vector<InstalledFile>* written_;
    std::unique_ptr<Writing> writing_;
    std::string error_;  // set once, before failed_
    std::atomic<bool> failed_ = false;
    HandOff<Block> blocks_;  // last: its thread uses the members above
};

// Checks that `folder` is empty (checkUnpackFolder), then runs `read`, the reading half of an
// unpacking, with a writer that lists into limits.written, and waits for the writing. A failed
// write is the error given: it stopped the reading, or came from a member before the point where
// the reading failed.
bool unpackThroughWriter(const std::filesystem::path& folder, std::string& error,
                         const UnpackLimits& limits,
                         const std::function<bool(UnpackWriter&)>& read);

}  // namespace launcher
