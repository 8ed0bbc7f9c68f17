// Zip archives through minizip: the central directory in its order, each member checked, then
// streamed out in 256 KiB pieces with minizip's CRC-32 check at the end.
#include <unzip.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "release/archive.h"
#include "release/unpack_writer.h"

namespace launcher {

namespace {

constexpr std::size_t kPieceBytes = 262144;
// Zip member names are at most 65,535 bytes long (a 16-bit length).
constexpr std::size_t kNameBufferBytes = 65536;

constexpr unsigned kMadeOnUnix = 3;
constexpr unsigned kUnixTypeFolder = 4;
constexpr unsigned kUnixTypeFile = 8;
constexpr unsigned long kDosFolderAttribute = 0x10;
constexpr unsigned long kFlagEncrypted = 0x0001;
constexpr unsigned long kFlagPatchData = 0x0020;
constexpr unsigned long kFlagStrongEncryption = 0x0040;
constexpr unsigned long kMethodStored = 0;
constexpr unsigned long kMethodDeflate = 8;

// The archive as minizip reads it: through a 64 KiB window, because minizip reads its headers a
// byte at a time after each seek. Seeking only moves the position; the window is refilled when a
// read falls outside it. Paths stay std::filesystem paths (wide on Windows).
class ArchiveFile {
public:
    bool open(const std::filesystem::path& path) {
        if (!file_.open(path, std::ios::in | std::ios::binary)) return false;
        std::streamoff end = file_.pubseekoff(0, std::ios::end, std::ios::in);
        if (end < 0) return false;
        size_ = static_cast<std::uint64_t>(end);
        return true;
    }

    std::size_t read(char* out, std::size_t size) {
        std::size_t done = 0;
        while (done < size && position_ < size_) {
            if (position_ >= windowStart_ && position_ < windowStart_ + windowFill_) {
                std::size_t at = static_cast<std::size_t>(position_ - windowStart_);
                std::size_t n = std::min(size - done, windowFill_ - at);
                std::memcpy(out + done, window_.data() + at, n);
                done += n;
                position_ += n;
            } else if (!fill()) {
                break;
            }
        }
        return done;
    }

    bool seek(std::uint64_t offset, int origin) {
        std::uint64_t base = origin == ZLIB_FILEFUNC_SEEK_CUR   ? position_
                             : origin == ZLIB_FILEFUNC_SEEK_END ? size_
                                                                : 0;
        // Offsets before the current position or the end arrive as wrapped unsigned values.
        std::uint64_t target = base + offset;
        if (target > size_) return false;
        position_ = target;
        return true;
    }

    std::uint64_t tell() const { return position_; }

private:
    bool fill() {
        if (file_.pubseekoff(static_cast<std::streamoff>(position_), std::ios::beg, std::ios::in) <
            0) {
            return false;
        }
        std::streamsize got =
            file_.sgetn(window_.data(), static_cast<std::streamsize>(window_.size()));
        windowStart_ = position_;
        windowFill_ = got > 0 ? static_cast<std::size_t>(got) : 0;
        return windowFill_ > 0;
    }

    std::filebuf file_;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
    std::vector<char> window_ = std::vector<char>(65536);
    std::uint64_t windowStart_ = 0;
    std::size_t windowFill_ = 0;
};

// minizip's file callbacks; the stream handed to minizip is the ArchiveFile, owned by unpackZip,
// so closing through minizip does nothing.
voidpf openArchive(voidpf opaque, const void*, int) {
    return opaque;
}

uLong readArchive(voidpf, voidpf stream, void* buffer, uLong size) {
    return static_cast<uLong>(
        static_cast<ArchiveFile*>(stream)->read(static_cast<char*>(buffer), size));
}

uLong writeArchive(voidpf, voidpf, const void*, uLong) {
    return 0;
}

ZPOS64_T tellArchive(voidpf, voidpf stream) {
    return static_cast<ArchiveFile*>(stream)->tell();
}

long seekArchive(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    return static_cast<ArchiveFile*>(stream)->seek(offset, origin) ? 0 : -1;
}

int closeArchive(voidpf, voidpf) {
    return 0;
}
int archiveError(voidpf, voidpf) {
    return 0;
}

struct ZipCloser {
    void operator()(void* zip) const { unzClose(zip); }
};
using ZipHandle = std::unique_ptr<void, ZipCloser>;

bool isFolderMember(std::string_view name, const unz_file_info64& info) {
    if (!name.empty() && name.back() == '/') return true;
    if ((info.external_fa & kDosFolderAttribute) != 0) return true;
    return (info.version >> 8) == kMadeOnUnix &&
           ((info.external_fa >> 28) & 0xF) == kUnixTypeFolder;
}

bool isExecutableMember(const unz_file_info64& info) {
    return (info.version >> 8) == kMadeOnUnix && ((info.external_fa >> 16) & 0111) != 0;
}

// Streams the current member (already opened in minizip) into `out`. True when exactly `size`
// bytes came; `writeFailed` tells a disk failure from a damaged member.
bool streamMember(unzFile zip, std::uint64_t size, UnpackWriter& out, std::vector<char>& buffer,
                  bool& writeFailed, const UnpackLimits& limits) {
    std::uint64_t got = 0;
    while (true) {
        if (unpackCancelled(limits)) return false;
        int n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (n < 0) return false;
        if (n == 0) break;
        if (static_cast<std::uint64_t>(n) > size - got) return false;
        got += static_cast<std::uint64_t>(n);
        if (!out.write(buffer.data(), static_cast<std::size_t>(n))) {
            writeFailed = true;
            return false;
        }
    }
    return got == size;
}

// Reads and checks the archive; the members' bytes go to `writer`.
bool readZip(const std::filesystem::path& archive, const std::filesystem::path& folder,
             std::string& error, const UnpackLimits& limits, UnpackWriter& writer) {
    ArchiveFile file;
    if (!file.open(archive)) {
        error = "Could not open the download";
        return false;
    }
    zlib_filefunc64_def functions{};
    functions.zopen64_file = openArchive;
    functions.zread_file = readArchive;
    functions.zwrite_file = writeArchive;
    functions.ztell64_file = tellArchive;
    functions.zseek64_file = seekArchive;
    functions.zclose_file = closeArchive;
    functions.zerror_file = archiveError;
    functions.opaque = &file;
    ZipHandle zip(unzOpen2_64("", &functions));
    unz_global_info64 global{};
    if (!zip || unzGetGlobalInfo64(zip.get(), &global) != UNZ_OK) {
        error = "The download is not a zip archive";
        return false;
    }
    if (global.number_entry > limits.maxEntries) {
        error = "The archive has too many files";
        return false;
    }

    std::vector<char> buffer(kPieceBytes);
    std::vector<char> nameBuffer(kNameBufferBytes);
    UnpackedNames names;
    std::uint64_t total = 0;
    std::string path;
    for (ZPOS64_T index = 0; index < global.number_entry; ++index) {
        if (unpackCancelled(limits)) {
            error = kUnpackCancelled;
            return false;
        }
        unz_file_info64 info{};
        int status = index == 0 ? unzGoToFirstFile(zip.get()) : unzGoToNextFile(zip.get());
        if (status == UNZ_OK) {
            status = unzGetCurrentFileInfo64(zip.get(), &info, nameBuffer.data(),
                                             static_cast<uLong>(nameBuffer.size()), nullptr, 0,
                                             nullptr, 0);
        }
        if (status != UNZ_OK || info.size_filename >= nameBuffer.size()) {
            error = "The archive is damaged";
            return false;
        }
        std::string_view name(nameBuffer.data(), info.size_filename);
        if (!safeArchivePath(name, path)) {
            error = "The archive has an unsafe path: " + std::string(name);
            return false;
        }
        if ((info.version >> 8) == kMadeOnUnix) {
            unsigned type = (info.external_fa >> 28) & 0xF;
            if (type != 0 && type != kUnixTypeFolder && type != kUnixTypeFile) {
                error = "The archive has a link or special file: " + path;
                return false;
            }
        }
        if ((info.flag & (kFlagEncrypted | kFlagStrongEncryption | kFlagPatchData)) != 0 ||
            (info.compression_method != kMethodStored &&
             info.compression_method != kMethodDeflate)) {
            error = "The archive has an unsupported entry: " + path;
            return false;
        }
        if (isFolderMember(name, info)) {
            if (!limits.filter && !path.empty() &&
                !createUnpackedFolder(folder, path, error, names)) {
                return false;
            }
            continue;
        }
        if (path.empty()) {
            error = "The archive has a file without a name";
            return false;
        }
        if (limits.filter && !limits.filter(path)) continue;
        if (info.uncompressed_size > limits.maxFileBytes ||
            info.uncompressed_size > limits.maxTotalBytes - total) {
            error = "The archive is too large to unpack";
            return false;
        }
        total += info.uncompressed_size;
        platform::NewFile out;
        if (!createUnpackedFile(folder, path, out, error, names, isExecutableMember(info))) {
            return false;
        }
        if (!writer.begin(std::move(out), path)) return false;  // the writer has the text
        bool writeFailed = false;
        bool ok = unzOpenCurrentFile(zip.get()) == UNZ_OK;
        if (ok) {
            ok = streamMember(zip.get(), info.uncompressed_size, writer, buffer, writeFailed,
                              limits);
            // Checks the CRC-32 once every byte was read.
            if (unzCloseCurrentFile(zip.get()) != UNZ_OK) ok = false;
        }
        if (writeFailed) return false;  // the writer has the text
        if (unpackCancelled(limits)) {
            error = kUnpackCancelled;
            return false;
        }
        if (!ok) {
            error = "The archive is damaged at " + path;
            return false;
        }
        writer.end();
    }
    return true;
}

}  // namespace

bool unpackZip(const std::filesystem::path& archive, const std::filesystem::path& folder,
               std::string& error, const UnpackLimits& limits) {
    return unpackThroughWriter(folder, error, limits, [&](UnpackWriter& writer) {
        return readZip(archive, folder, error, limits, writer);
    });
}

}  // namespace launcher
