// The gzip layer of a .tar.gz (one gzip member): the header, zlib's raw inflate, the CRC-32 and
// size trailer; the inflated bytes go to the TarReader as they come.
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <limits>
#include <vector>

#include "release/archive.h"
#include "release/tar_reader.h"
#include "release/unpack_writer.h"

namespace launcher {

namespace {

constexpr std::size_t kInputBytes = 262144;
constexpr std::size_t kRefillBelow = kInputBytes / 2;
constexpr std::size_t kOutputBytes = 65536;
// Inflated bytes allowed per member header and its padding, and for the archive's own overhead:
// caps the work spent on bytes that are never written.
constexpr std::uint64_t kBytesPerEntry = 1536;
constexpr std::uint64_t kSlackBytes = 1048576;

constexpr std::uint8_t kFlagHeaderCrc = 0x02;
constexpr std::uint8_t kFlagExtra = 0x04;
constexpr std::uint8_t kFlagName = 0x08;
constexpr std::uint8_t kFlagComment = 0x10;

std::uint64_t addSaturating(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

// The archive file read into one fixed buffer; the unread part is moved to the front before
// each refill.
class InputBuffer {
public:
    explicit InputBuffer(std::filebuf& file) : file_(file), bytes_(kInputBytes) {}

    // Moves the `unread` bytes at `at` to the front and fills the rest of the buffer.
    void refill(const std::uint8_t* at, std::size_t unread) {
        if (unread > 0 && at != bytes_.data()) std::memmove(bytes_.data(), at, unread);
        filled_ = unread;
        while (!ended_ && filled_ < bytes_.size()) {
            std::streamsize got =
                file_.sgetn(reinterpret_cast<char*>(bytes_.data() + filled_),
                            static_cast<std::streamsize>(bytes_.size() - filled_));
            if (got <= 0)
                ended_ = true;
            else
                filled_ += static_cast<std::size_t>(got);
        }
    }
    std::uint8_t* data() { return bytes_.data(); }
    std::size_t filled() const { return filled_; }
    bool ended() const { return ended_; }

private:
    std::filebuf& file_;
    std::vector<std::uint8_t> bytes_;
    std::size_t filled_ = 0;
    bool ended_ = false;
};

// The length of the gzip header at the start of `data`, or 0 when it does not lie within `size`.
std::size_t gzipHeaderLength(const std::uint8_t* data, std::size_t size) {
    std::uint8_t flags = data[3];
    std::size_t at = 10;
    if (flags & kFlagExtra) {
        if (at + 2 > size) return 0;
        at += 2 + (data[at] | (static_cast<std::size_t>(data[at + 1]) << 8));
    }
    for (std::uint8_t text : {kFlagName, kFlagComment}) {
        if (!(flags & text)) continue;
        if (at >= size) return 0;
        const void* end = std::memchr(data + at, 0, size - at);
        if (!end) return 0;
        at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - data) + 1;
    }
    if (flags & kFlagHeaderCrc) at += 2;
    return at <= size ? at : 0;
}

std::uint32_t readLittle32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

struct Inflater {
    z_stream stream{};
    bool ready = false;
    Inflater() { ready = inflateInit2(&stream, -MAX_WBITS) == Z_OK; }
    ~Inflater() {
        if (ready) inflateEnd(&stream);
    }
};

// Reads, inflates and checks the archive; the members' bytes go to `writer`.
bool readTarGz(const std::filesystem::path& archive, const std::filesystem::path& folder,
               std::string& error, const UnpackLimits& limits, UnpackWriter& writer) {
    std::filebuf file;
    if (!file.open(archive, std::ios::in | std::ios::binary)) {
        error = "Could not open the download";
        return false;
    }
    InputBuffer input(file);
    input.refill(nullptr, 0);
    const std::uint8_t* head = input.data();
    if (input.filled() <= 17 || head[0] != 0x1F || head[1] != 0x8B || head[2] != 0x08 ||
        head[3] >= 32) {
        error = "The download is not a .tar.gz";
        return false;
    }
    std::size_t headerLength = gzipHeaderLength(head, input.filled());
    if (headerLength == 0) {
        error = "The archive is damaged";
        return false;
    }

    Inflater inflater;
    if (!inflater.ready) {
        error = "The archive is damaged (deflate)";
        return false;
    }
    z_stream& z = inflater.stream;
    z.next_in = input.data() + headerLength;
    z.avail_in = static_cast<uInt>(input.filled() - headerLength);

    const std::uint64_t inflateLimit =
        addSaturating(addSaturating(limits.maxTotalBytes,
                                    static_cast<std::uint64_t>(limits.maxEntries) * kBytesPerEntry),
                      kSlackBytes);
    TarReader tar(folder, limits, writer);
    std::vector<std::uint8_t> output(kOutputBytes);
    std::uint64_t count = 0;
    uLong crc = crc32(0, Z_NULL, 0);
    while (true) {
        if (z.avail_in < kRefillBelow && !input.ended()) {
            input.refill(z.next_in, z.avail_in);
            z.next_in = input.data();
            z.avail_in = static_cast<uInt>(input.filled());
        }
        z.next_out = output.data();
        z.avail_out = static_cast<uInt>(output.size());
        int status = inflate(&z, Z_NO_FLUSH);
        std::size_t produced = output.size() - z.avail_out;
        if (produced > 0) {
            crc = crc32(crc, output.data(), static_cast<uInt>(produced));
            count += produced;
            if (count > inflateLimit) {
                error = "The archive is too large to unpack";
                return false;
            }
            if (!tar.atEnd() && !tar.feed(output.data(), produced)) {
                error = tar.error();
                return false;
            }
        }
        if (status == Z_STREAM_END) break;
        if (status == Z_DATA_ERROR || status == Z_MEM_ERROR || status == Z_NEED_DICT ||
            status == Z_STREAM_ERROR) {
            error = "The archive is damaged (deflate)";
            return false;
        }
        // No progress possible: the input is used up before the end of the deflate stream.
        if (z.avail_in == 0 && input.ended() && produced == 0) {
            error = "The archive is cut short";
            return false;
        }
    }

    if (z.avail_in < 8 && !input.ended()) {
        input.refill(z.next_in, z.avail_in);
        z.next_in = input.data();
        z.avail_in = static_cast<uInt>(input.filled());
    }
    if (z.avail_in < 8) {
        error = "The archive is cut short";
        return false;
    }
    if (readLittle32(z.next_in) != static_cast<std::uint32_t>(crc) ||
        readLittle32(z.next_in + 4) != static_cast<std::uint32_t>(count)) {
        error = "The archive is damaged (checksum)";
        return false;
    }
    if (!tar.atEnd()) {
        error = "The archive is cut short (tar)";
        return false;
    }
    return true;
}

}  // namespace

bool unpackTarGz(const std::filesystem::path& archive, const std::filesystem::path& folder,
                 std::string& error, const UnpackLimits& limits) {
    return unpackThroughWriter(folder, error, limits, [&](UnpackWriter& writer) {
        return readTarGz(archive, folder, error, limits, writer);
    });
}

}  // namespace launcher
