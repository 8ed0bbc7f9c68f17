// The tar layer of a .tar.gz: a parser fed with the inflated bytes in pieces of any size, which
// writes the members into the unpack folder as their data goes by. Reads ustar headers, GNU long
// names ("L") and pax records ("x"); refuses links, devices and every other member type.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/unpack_files.h"
#include "release/archive.h"

namespace launcher {

class UnpackWriter;

class TarReader {
public:
    // The members' bytes go to `writer` (borrowed: it outlives the reader). When a write fails
    // the reader stops; the writer has the failure's text.
    TarReader(std::filesystem::path folder, UnpackLimits limits, UnpackWriter& writer);

    // Takes the next piece of the tar stream. False once a failure has stopped the reader
    // (error() says which); bytes after the end-of-archive block are ignored.
    bool feed(const std::uint8_t* data, std::size_t size);
    // The end-of-archive block was seen (no member data can be pending then).
    bool atEnd() const { return endSeen_; }
    const std::string& error() const { return error_; }

private:
    // What the current member's data is for.
    enum class DataUse { skip = 0, write = 1, longName = 2, pax = 3 };

    bool fail(std::string text);
    bool readHeader();
    bool startFile(const std::string& name, std::uint64_t size, std::uint64_t mode);
    bool startFolder(const std::string& name);
    bool finishData();
    bool readPaxRecords();

    std::string error_;
    std::filesystem::path folder_;
    UnpackLimits limits_;
    std::array<std::uint8_t, 512> header_{};
    std::size_t headerFill_ = 0;
    std::uint64_t dataLeft_ = 0;     // bytes of member data still to come
    std::uint64_t paddingLeft_ = 0;  // padding bytes to skip after them
    std::uint64_t totalWritten_ = 0;
    std::uint64_t headersSeen_ = 0;
    bool endSeen_ = false;
    bool failed_ = false;
    DataUse use_ = DataUse::skip;
    std::string collected_;                // long name or pax records, at most 64 KiB
    std::optional<std::string> longName_;  // replaces the next header's name
    std::string path_;                     // the file being written, normalized
    UnpackWriter& writer_;
    UnpackedNames names_;
};

}  // namespace launcher
