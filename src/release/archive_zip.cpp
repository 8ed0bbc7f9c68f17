// Zip archives through minizip and zlib, on every usable core (the process's affinity may allow
// fewer than the machine has: more threads than that only take turns). This thread reads the
// central directory in its order, checks each member (name, type, method, limits) and creates its
// file, exactly as one thread would; the members' bytes are then inflated, checked (sizes, CRC-32
// of the central directory), written and hashed by a pool of threads, each with its own reader of
// the archive, since zip members are independent of each other. Consecutive small members go to
// a pool thread together, so that the hand-offs between threads stay few against the work.
//
// A pool thread lets minizip find and check a member's local header (unzOpenCurrentFile2 in its
// raw mode, which reads nothing of the data), then reads the compressed bytes itself in large
// pieces and inflates them with a z_stream of its own, kept from member to member: no inflate
// state is made per member, and the stored bytes of all but small members go from the file
// straight into the buffer that is checked, hashed and written. Each piece is inflated, checked,
// hashed and written while it is in the cache: one pass over the bytes. The checks are minizip's:
// exactly the central directory's uncompressed size out of at most its compressed size, then its
// CRC-32.
//
// What the result says is what one thread reading the members in order would say: the failure of
// the earliest member wins, the files listed are those before it, in the archive's order. Memory:
// per thread two 256 KiB piece buffers, two 64 KiB read windows and the inflate window. Created
// files wait for a thread in batches of at most kBatchMembers, at most one batch per thread
// queued, one per thread inflating and one being filled: at most kBatchMembers * (2 * threads +
// 1) open files (80 on two cores, 272 on eight).
#include <unzip.h>
#include <zlib.h>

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

// Compressed bytes read, and inflated bytes checked, hashed and written, at a time: small enough
// to stay in the core's cache from the inflating to the writing.
constexpr std::size_t kPieceBytes = 262144;
// Threads inflating members at most: beyond this the disk, not the CPU, sets the pace.
constexpr std::size_t kMaxThreads = 8;
// A batch handed to a pool thread: consecutive members up to this many, or until their sizes
// reach kBatchBytes (a few milliseconds of inflating against some microseconds per hand-off).
constexpr std::size_t kBatchMembers = 16;
constexpr std::uint64_t kBatchBytes = 524288;
// The read windows of each reader of the archive.
constexpr std::size_t kWindowBytes = 65536;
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

// The archive as minizip and the pool threads read it. minizip reads its headers a few bytes at
// a time after each seek, going back and forth between the central directory and a member's
// local header: two windows of 64 KiB each, refilled when a read falls outside both (the one used
// longest ago is refilled), keep both places at hand. A read of at least a window's size that
// starts outside them goes straight from the file into the caller's buffer (a member's bytes).
// Seeking only moves the position. Paths stay std::filesystem paths (wide on Windows).
class ArchiveFile {
public:
    bool open(const std::filesystem::path& path) {
        if (!file_.open(path, std::ios::in | std::ios::binary)) return false;
        std::streamoff end = file_.pubseekoff(0, std::ios::end, std::ios::in);
        if (end < 0) return false;
        size_ = static_cast<std::uint64_t>(end);
        fileAt_ = size_;
        return true;
    }

    std::size_t read(char* out, std::size_t size) {
        std::size_t done = 0;
        while (done < size && position_ < size_) {
            if (Window* window = windowAt(position_)) {
                std::size_t at = static_cast<std::size_t>(position_ - window->start);
                std::size_t n = std::min(size - done, window->fill - at);
                std::memcpy(out + done, window->bytes.data() + at, n);
                window->used = ++uses_;
                done += n;
                position_ += n;
            } else if (size - done >= kWindowBytes) {
                std::size_t got = readFile(out + done, size - done);
                if (got == 0) break;
                done += got;
                position_ += got;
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
    std::uint64_t size() const { return size_; }

private:
    struct Window {
        std::vector<char> bytes = std::vector<char>(kWindowBytes);
        std::uint64_t start = 0;
        std::size_t fill = 0;
        std::uint64_t used = 0;  // uses_ at its last use
    };

    Window* windowAt(std::uint64_t offset) {
        for (Window& window : windows_) {
            if (offset >= window.start && offset < window.start + window.fill) return &window;
        }
        return nullptr;
    }

    // Reads from the file at position_ (seeking only when the file is elsewhere).
    std::size_t readFile(char* out, std::size_t size) {
        if (fileAt_ != position_) {
            if (file_.pubseekoff(static_cast<std::streamoff>(position_), std::ios::beg,
                                 std::ios::in) < 0) {
                fileAt_ = size_ + 1;  // unknown
                return 0;
            }
            fileAt_ = position_;
        }
        std::streamsize got = file_.sgetn(out, static_cast<std::streamsize>(size));
        if (got <= 0) {
            fileAt_ = size_ + 1;
            return 0;
        }
        fileAt_ += static_cast<std::uint64_t>(got);
        return static_cast<std::size_t>(got);
    }

    bool fill() {
        Window& window = windows_[0].used <= windows_[1].used ? windows_[0] : windows_[1];
        window.fill = 0;
        window.start = position_;
        window.fill = readFile(window.bytes.data(), window.bytes.size());
        return window.fill > 0;
    }

    std::filebuf file_;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
    std::uint64_t fileAt_ = 0;  // where the next read of file_ starts
    Window windows_[2];
    std::uint64_t uses_ = 0;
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
    std::uint64_t size = 0;        // uncompressed, from the central directory
    std::uint64_t packedSize = 0;  // compressed, from the central directory
    std::uint32_t crc = 0;         // of the uncompressed bytes, from the central directory
    bool stored = false;           // else deflated
    platform::NewFile file;
    std::string path;
};

// One pool thread's own reader of the archive, opened on its first member.
struct MemberReader {
    ArchiveFile file;
    ZipHandle zip;
    std::vector<char> packed = std::vector<char>(kPieceBytes);  // compressed bytes read
    std::vector<char> bytes = std::vector<char>(kPieceBytes);   // inflated bytes
    z_stream inflater{};  // raw deflate, reset for each member
    bool inflaterReady = false;
    Sha512Stream hash;

    MemberReader() = default;
    MemberReader(const MemberReader&) = delete;
    MemberReader& operator=(const MemberReader&) = delete;
    ~MemberReader() {
        if (inflaterReady) inflateEnd(&inflater);
    }
};

// How reading one member's bytes ended.
enum class MemberEnd { done, damaged, writeFailed, stopped };

// The members' bytes, inflated on a pool of threads; shared by this thread (posting members and
// reading the outcome after finish()) and the pool's threads (inflating them).
class ParallelInflate {
public:
    ParallelInflate(const std::filesystem::path& archive, const UnpackLimits& limits)
        : archive_(archive),
          limits_(limits),
          readers_(std::min(platform::usableProcessors(), kMaxThreads)),
          pool_(readers_.size(), readers_.size()) {}

    // Adds a member to the batch being filled, handing the batch to the pool once it is full;
    // waits while the pool has enough waiting.
    void post(FileMember member) {
        batchBytes_ += member.size;
        batch_.push_back(std::move(member));
        if (batch_.size() >= kBatchMembers || batchBytes_ >= kBatchBytes) handOver();
    }
    // True once a member has failed: the members after it need not be read.
    bool failed() const { return firstFailure_.load() != kNone; }

    // Waits for every member posted. False with the earliest member's failure in `error`; adds
    // the files written before it, in the archive's order, to limits.written.
    bool finish(std::string& error) {
        if (!batch_.empty()) handOver();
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

    void handOver() {
        auto shared = std::make_shared<std::vector<FileMember>>(std::move(batch_));
        batch_.clear();
        batchBytes_ = 0;
        pool_.post([this, shared](std::size_t thread) {
            for (FileMember& member : *shared)
                inflate(readers_[thread], member);
        });
    }

    // On a pool thread.
    void inflate(std::unique_ptr<MemberReader>& reader, FileMember& member) {
        if (firstFailure_.load() < member.index) return;  // an earlier member failed
        if (!reader) {
            reader = std::make_unique<MemberReader>();
            std::string error;
            reader->zip = openZip(archive_, reader->file, error);
            if (!reader->zip || inflateInit2(&reader->inflater, -MAX_WBITS) != Z_OK) {
                reader.reset();
                return fail(member.index, error.empty() ? "Out of memory" : error);
            }
            reader->inflaterReady = true;
        }
        const MemberEnd end = readMember(*reader, member);
        if (firstFailure_.load() < member.index) return;
        if (end == MemberEnd::writeFailed)
            return fail(member.index, "Could not write " + member.path + " (disk full?)");
        if (unpackCancelled(limits_)) return fail(member.index, kUnpackCancelled);
        if (end == MemberEnd::damaged)
            return fail(member.index, "The archive is damaged at " + member.path);
        if (end == MemberEnd::stopped) return;  // an earlier member failed meanwhile
        if (!member.file.close()) return fail(member.index, "Could not write " + member.path);
        if (limits_.written == nullptr) return;
        std::lock_guard lock(mutex_);
        done_.emplace_back(member.index, InstalledFile{std::move(member.path), member.size,
                                                       reader->hash.finish()});
    }

    // Finds the member's bytes through its local header, then inflates (or copies) exactly its
    // uncompressed size out of at most its compressed size, writing, checking and hashing each
    // piece while it is in the cache; the CRC-32 must match the central directory's.
    MemberEnd readMember(MemberReader& reader, FileMember& member) {
        unzFile zip = reader.zip.get();
        if (unzGoToFilePos64(zip, &member.position) != UNZ_OK ||
            unzOpenCurrentFile2(zip, nullptr, nullptr, 1) != UNZ_OK) {
            return MemberEnd::damaged;
        }
        const ZPOS64_T start = unzGetCurrentFileZStreamPos64(zip);
        unzCloseCurrentFile(zip);  // raw: nothing was read, nothing to check
        // Compressed bytes said to run past the archive's end: damaged, however few are needed.
        if (start == 0 || start > reader.file.size() ||
            member.packedSize > reader.file.size() - start ||
            !reader.file.seek(start, ZLIB_FILEFUNC_SEEK_SET)) {
            return MemberEnd::damaged;
        }

        const bool hashing = limits_.written != nullptr;
        if (hashing) reader.hash.reset();
        z_stream& z = reader.inflater;
        if (!member.stored) {
            inflateReset(&z);
            z.avail_in = 0;
        }
        std::uint64_t packedLeft = member.packedSize;
        std::uint64_t got = 0;
        uLong crc = crc32_z(0, nullptr, 0);
        while (got < member.size) {
            if (unpackCancelled(limits_) || firstFailure_.load() < member.index)
                return MemberEnd::stopped;
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(member.size - got, kPieceBytes));
            std::size_t n = 0;
            if (member.stored) {
                if (packedLeft < want) return MemberEnd::damaged;  // the data ends before the size
                if (reader.file.read(reader.bytes.data(), want) != want) return MemberEnd::damaged;
                packedLeft -= want;
                n = want;
            } else {
                if (z.avail_in == 0) {
                    if (packedLeft == 0) return MemberEnd::damaged;  // the stream ends too soon
                    const std::size_t ask = static_cast<std::size_t>(
                        std::min<std::uint64_t>(packedLeft, reader.packed.size()));
                    if (reader.file.read(reader.packed.data(), ask) != ask)
                        return MemberEnd::damaged;
                    packedLeft -= ask;
                    z.next_in = reinterpret_cast<Bytef*>(reader.packed.data());
                    z.avail_in = static_cast<uInt>(ask);
                }
                z.next_out = reinterpret_cast<Bytef*>(reader.bytes.data());
                z.avail_out = static_cast<uInt>(want);
                const int status = ::inflate(&z, Z_SYNC_FLUSH);
                n = want - z.avail_out;
                if (status == Z_STREAM_END) {
                    if (got + n < member.size) return MemberEnd::damaged;  // ended too soon
                } else if (status != Z_OK) {
                    return MemberEnd::damaged;
                }
                if (n == 0) continue;  // inflate took input without output yet
            }
            crc = crc32_z(crc, reinterpret_cast<const Bytef*>(reader.bytes.data()), n);
            if (!member.file.write(reader.bytes.data(), n)) return MemberEnd::writeFailed;
            if (hashing) reader.hash.add(std::string_view(reader.bytes.data(), n));
            got += n;
        }
        return crc == member.crc ? MemberEnd::done : MemberEnd::damaged;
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
    std::vector<FileMember> batch_;                         // this thread's, being filled
    std::uint64_t batchBytes_ = 0;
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
        FileMember member{index,
                          {},
                          info.uncompressed_size,
                          info.compressed_size,
                          static_cast<std::uint32_t>(info.crc),
                          info.compression_method == kMethodStored,
                          {},
                          path};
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
