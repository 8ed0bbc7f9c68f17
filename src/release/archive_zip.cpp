// Zip archives through minizip, on every usable core (the process's affinity may allow fewer than
// the machine has: more threads than that only take turns). This thread reads the central directory
// in its order, checks each member (name, type, method, limits) and creates its file, exactly as
// one thread would; the members' bytes are then inflated, checked (minizip's CRC-32 at the end),
// written and hashed by a pool of threads, each with its own reader of the archive, since zip
// members are independent of each other.
//
// What the result says is what one thread reading the members in order would say: the failure of
// the earliest member wins, the files listed are those before it, in the archive's order. Memory:
// per thread a 256 KiB piece buffer, a 64 KiB read window and the inflate window; at most twice as
// many members as threads wait for one (each an open file).
#include <unzip.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/work_pool.h"
#include "crypto/crypto.h"
#include "platform/processors.h"
#include "release/archive.h"

namespace launcher {

namespace {

constexpr std::size_t kPieceBytes = 262144;
// Threads inflating members at most: beyond this the disk, not the CPU, sets the pace.
constexpr std::size_t kMaxThreads = 8;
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

// Opens `archive` for minizip through `file`, which must outlive the handle.
ZipHandle openZip(const std::filesystem::path& archive, ArchiveFile& file, std::string& error) {
    if (!file.open(archive)) {
        error = "Could not open the download";
        return nullptr;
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
    if (!zip) error = "The download is not a zip archive";
    return zip;
}

// A file member checked and created, whose bytes a pool thread inflates into it.
struct FileMember {
    ZPOS64_T index = 0;  // in the central directory: the earliest failure wins
    unz64_file_pos position{};
    std::uint64_t size = 0;
    platform::NewFile file;
    std::string path;
};

// One pool thread's own reader of the archive, opened on its first member.
struct MemberReader {
    ArchiveFile file;
    ZipHandle zip;
    std::vector<char> buffer;
    Sha512Stream hash;
};

// The members' bytes, inflated on a pool of threads; shared by this thread (posting members and
// reading the outcome after wait()) and the pool's threads (inflating them).
class ParallelInflate {
public:
    ParallelInflate(const std::filesystem::path& archive, const UnpackLimits& limits)
        : archive_(archive),
          limits_(limits),
          readers_(std::min(platform::usableProcessors(), kMaxThreads)),
          pool_(readers_.size(), readers_.size() * 2) {}

    // Hands a member to the pool; waits while the pool has enough waiting.
    void post(FileMember member) {
        auto shared = std::make_shared<FileMember>(std::move(member));
        pool_.post([this, shared](std::size_t thread) { inflate(readers_[thread], *shared); });
    }
    // True once a member has failed: the members after it need not be read.
    bool failed() const { return firstFailure_.load() != kNone; }

    // Waits for every member posted. False with the earliest member's failure in `error`; adds
    // the files written before it, in the archive's order, to limits.written.
    bool finish(std::string& error) {
        pool_.wait();
        const ZPOS64_T failure = firstFailure_.load();
        if (limits_.written != nullptr) {
            std::sort(done_.begin(), done_.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
            for (auto& [index, file] : done_) {
                if (index < failure) limits_.written->push_back(std::move(file));
            }
        }
        if (failure == kNone) return true;
        error = failureText_;
        return false;
    }

private:
    static constexpr ZPOS64_T kNone = std::numeric_limits<ZPOS64_T>::max();

    // On a pool thread.
    void inflate(std::unique_ptr<MemberReader>& reader, FileMember& member) {
        if (firstFailure_.load() < member.index) return;  // an earlier member failed
        if (!reader) {
            reader = std::make_unique<MemberReader>();
            reader->buffer.resize(kPieceBytes);
            std::string error;
            reader->zip = openZip(archive_, reader->file, error);
            if (!reader->zip) {
                reader.reset();
                return fail(member.index, error);
            }
        }
        unzFile zip = reader->zip.get();
        const bool hashing = limits_.written != nullptr;
        if (hashing) reader->hash.reset();
        bool writeFailed = false;
        bool ok =
            unzGoToFilePos64(zip, &member.position) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK;
        if (ok) {
            std::uint64_t got = 0;
            while (ok) {
                if (unpackCancelled(limits_)) {
                    ok = false;
                    break;
                }
                if (firstFailure_.load() < member.index) break;
                int n = unzReadCurrentFile(zip, reader->buffer.data(),
                                           static_cast<unsigned>(reader->buffer.size()));
                if (n <= 0 || static_cast<std::uint64_t>(n) > member.size - got) {
                    ok = n == 0 && got == member.size;
                    break;
                }
                got += static_cast<std::uint64_t>(n);
                if (!member.file.write(reader->buffer.data(), static_cast<std::size_t>(n))) {
                    writeFailed = true;
                    ok = false;
                    break;
                }
                if (hashing) {
                    reader->hash.add(
                        std::string_view(reader->buffer.data(), static_cast<std::size_t>(n)));
                }
            }
            // Checks the CRC-32 once every byte was read.
            if (unzCloseCurrentFile(zip) != UNZ_OK) ok = false;
        }
        if (firstFailure_.load() < member.index) return;
        if (writeFailed)
            return fail(member.index, "Could not write " + member.path + " (disk full?)");
        if (unpackCancelled(limits_)) return fail(member.index, kUnpackCancelled);
        if (!ok) return fail(member.index, "The archive is damaged at " + member.path);
        if (!member.file.close()) return fail(member.index, "Could not write " + member.path);
        if (!hashing) return;
        std::lock_guard lock(mutex_);
        done_.emplace_back(member.index, InstalledFile{std::move(member.path), member.size,
                                                       reader->hash.finish()});
    }

    void fail(ZPOS64_T index, std::string text) {
        std::lock_guard lock(mutex_);
        if (index >= firstFailure_.load()) return;
        failureText_ = std::move(text);
        firstFailure_.store(index);
    }

    const std::filesystem::path& archive_;
    const UnpackLimits& limits_;
    std::atomic<ZPOS64_T> firstFailure_ = kNone;
    std::mutex mutex_;
    std::string failureText_;                               // guarded by mutex_
    std::vector<std::pair<ZPOS64_T, InstalledFile>> done_;  // guarded by mutex_
    std::vector<std::unique_ptr<MemberReader>> readers_;    // one per pool thread
    WorkPool pool_;  // last: its threads use the members above
};

// Reads the central directory and checks each member, creating folders and files; the files'
// bytes go to `inflate`. False with `error` set when a member is refused here; stops without an
// error of its own once `inflate` has a failure.
bool readZip(const std::filesystem::path& archive, const std::filesystem::path& folder,
             std::string& error, const UnpackLimits& limits, ParallelInflate& inflate) {
    ArchiveFile file;
    ZipHandle zip = openZip(archive, file, error);
    if (!zip) return false;
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zip.get(), &global) != UNZ_OK) {
        error = "The download is not a zip archive";
        return false;
    }
    if (global.number_entry > limits.maxEntries) {
        error = "The archive has too many files";
        return false;
    }

    std::vector<char> nameBuffer(kNameBufferBytes);
    UnpackedNames names;
    std::uint64_t total = 0;
    std::string path;
    for (ZPOS64_T index = 0; index < global.number_entry; ++index) {
        if (unpackCancelled(limits)) {
            error = kUnpackCancelled;
            return false;
        }
        if (inflate.failed()) return false;  // the earlier member's failure is the result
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
        FileMember member{index, {}, info.uncompressed_size, {}, path};
        if (unzGetFilePos64(zip.get(), &member.position) != UNZ_OK) {
            error = "The archive is damaged";
            return false;
        }
        if (!createUnpackedFile(folder, path, member.file, error, names,
                                isExecutableMember(info))) {
            return false;
        }
        inflate.post(std::move(member));
    }
    return true;
}

}  // namespace

bool unpackZip(const std::filesystem::path& archive, const std::filesystem::path& folder,
               std::string& error, const UnpackLimits& limits) {
    if (!checkUnpackFolder(folder, error)) return false;
    ParallelInflate inflate(archive, limits);
    const bool read = readZip(archive, folder, error, limits, inflate);
    // A member's failure comes before any refusal of the reading: the reading had moved on past
    // that member.
    if (!inflate.finish(error)) return false;
    return read;
}

}  // namespace launcher
