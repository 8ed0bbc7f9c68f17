// The tar parser. Bytes are taken in this order: member data still to come, then its padding,
// then the next 512-byte header.
#include "release/tar_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "release/unpack_writer.h"

namespace launcher {

namespace {

constexpr std::size_t kBlockBytes = 512;
constexpr std::uint64_t kMaxLongHeaderBytes = 65536;
// The limit is tested after each digit, so the value before a multiply is at most 2^40 and the
// next step cannot overflow 64 bits.
constexpr std::uint64_t kMaxOctalValue = 1ull << 40;

// An octal field: leading spaces, one or more digits 0-7 (value at most 2^40), then only spaces
// or zero bytes to the end. Binary (base-256) numbers are refused.
bool readOctal(const std::uint8_t* field, std::size_t length, std::uint64_t& value) {
    std::size_t i = 0;
    while (i < length && field[i] == ' ')
        ++i;
    std::size_t digitsStart = i;
    value = 0;
    while (i < length && field[i] >= '0' && field[i] <= '7') {
        value = value * 8 + (field[i] - '0');
        if (value > kMaxOctalValue) return false;
        ++i;
    }
    if (i == digitsStart) return false;
    for (; i < length; ++i) {
        if (field[i] != ' ' && field[i] != 0) return false;
    }
    return true;
}

// A field may fill its whole length with no zero byte, such as a name of exactly 100 characters,
// so the end is searched for only within the field.
std::string textField(const std::uint8_t* field, std::size_t length) {
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(field, 0, length));
    return std::string(reinterpret_cast<const char*>(field),
                       end ? static_cast<std::size_t>(end - field) : length);
}

bool isZeroBlock(const std::uint8_t* block) {
    return std::all_of(block, block + kBlockBytes, [](std::uint8_t b) { return b == 0; });
}

}  // namespace

TarReader::TarReader(std::filesystem::path folder, UnpackLimits limits, UnpackWriter& writer)
    : folder_(std::move(folder)), limits_(std::move(limits)), writer_(writer) {}

// Failure is permanent: once failed_ is set, feed refuses all further bytes. The false result lets
// callers write "return fail(...)".
bool TarReader::fail(std::string text) {
    error_ = std::move(text);
    failed_ = true;
    return false;
}

// Pieces may be cut anywhere, even inside a header or a long name, because dataLeft_, paddingLeft_
// and headerFill_ carry the position from one call to the next. Bytes after the end block are
// accepted and ignored.
bool TarReader::feed(const std::uint8_t* data, std::size_t size) {
    if (failed_) return false;
    if (unpackCancelled(limits_)) return fail(kUnpackCancelled);
    while (size > 0 && !endSeen_) {
        if (dataLeft_ > 0) {
            std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(dataLeft_, size));
            if (use_ == DataUse::write && !writer_.write(data, n)) {
                return fail("Could not write " + path_);  // the writer has the real text
            }
            if (use_ == DataUse::longName || use_ == DataUse::pax) {
                collected_.append(reinterpret_cast<const char*>(data), n);
            }
            data += n;
            size -= n;
            dataLeft_ -= n;
            // Runs as soon as the last data byte is taken, before the padding, so a written file
            // is ended or a long name stored before the next header is read.
            if (dataLeft_ == 0 && !finishData()) return false;
            continue;
        }
        if (paddingLeft_ > 0) {
            std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(paddingLeft_, size));
            data += n;
            size -= n;
            paddingLeft_ -= n;
            continue;
        }
        std::size_t n = std::min(kBlockBytes - headerFill_, size);
        std::memcpy(header_.data() + headerFill_, data, n);
        headerFill_ += n;
        data += n;
        size -= n;
        if (headerFill_ == kBlockBytes) {
            headerFill_ = 0;
            if (!readHeader()) return false;
        }
    }
    return true;
}

bool TarReader::readHeader() {
    const std::uint8_t* block = header_.data();
    if (isZeroBlock(block)) {
        // One zero block is enough to end the archive.
        endSeen_ = true;
        return true;
    }
    // Each header that is not zero counts, including folders and long-name or pax headers, so a
    // file with a long name uses up at least two.
    if (++headersSeen_ > limits_.maxEntries) return fail("The archive has too many files");

    std::uint64_t checksum = 0;
    std::uint64_t size = 0;
    std::uint64_t mode = 0;
    bool good = readOctal(block + 148, 8, checksum) && readOctal(block + 124, 12, size) &&
                readOctal(block + 100, 8, mode);
    if (good) {
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < kBlockBytes; ++i) {
            // The checksum was made with its own 8 bytes taken as spaces, so they are summed that
            // way here.
            sum += (i >= 148 && i < 156) ? ' ' : block[i];
        }
        good = sum == checksum;
    }
    if (!good) return fail("The archive is damaged (bad tar header)");
    if (size > limits_.maxFileBytes) return fail("The archive is too large to unpack");

    std::string name = textField(block, 100);
    if (std::memcmp(block + 257, "ustar", 5) == 0) {
        std::string prefix = textField(block + 345, 155);
        if (!prefix.empty()) name = prefix + "/" + name;
    }
    // A name from an earlier long-name or pax header replaces the one in this header, and is
    // cleared so that it serves only once.
    if (longName_) {
        name = std::move(*longName_);
        longName_.reset();
    }

    dataLeft_ = size;
    // The outer remainder turns a full block into none: size 1000 leaves 24 bytes of padding, size
    // 1024 leaves 0.
    paddingLeft_ = (kBlockBytes - size % kBlockBytes) % kBlockBytes;
    // Unless a case below changes this, the entry's data is read past and dropped.
    use_ = DataUse::skip;
    char type = static_cast<char>(block[156]);
    switch (type) {
        case 0:
        case '0':
        case '7':
            return startFile(name, size, mode);
        case '5':
            return startFolder(name);
        case 'L':
        case 'x':
            // These bodies are gathered in memory, so their size is bounded before any byte is
            // collected.
            if (size > kMaxLongHeaderBytes) return fail("The archive is damaged (long header)");
            use_ = type == 'L' ? DataUse::longName : DataUse::pax;
            collected_.clear();
            // With no data, feed never reaches its own call of finishData, so an empty body is
            // finished here.
            return size > 0 || finishData();
        case 'g':
            return true;
        default:
            return fail("The archive has a link or special file: " + name);
    }
}

bool TarReader::startFile(const std::string& name, std::uint64_t size, std::uint64_t mode) {
    if (!safeArchivePath(name, path_)) return fail("The archive has an unsafe path: " + name);
    if (path_.empty()) return fail("The archive has a file without a name");
    // A file the filter turns down keeps DataUse::skip and does not count towards the total.
    if (limits_.filter && !limits_.filter(path_)) return true;
    // Subtracting avoids an overflowing sum, and totalWritten_ never exceeds the limit. With a
    // limit of 100 and 70 used, size 30 passes and 31 fails.
    if (size > limits_.maxTotalBytes - totalWritten_) {
        return fail("The archive is too large to unpack");
    }
    totalWritten_ += size;
    platform::NewFile file;
    // Any execute bit marks the file executable: 0755 does, 0644 does not. On failure error_ is
    // passed in to hold the reason, so fail() is not called over it.
    if (!createUnpackedFile(folder_, path_, file, error_, names_, (mode & 0111) != 0)) {
        failed_ = true;
        return false;
    }
    if (!writer_.begin(std::move(file), path_)) return fail("Could not write " + path_);
    use_ = DataUse::write;
    return size > 0 || finishData();
}

bool TarReader::startFolder(const std::string& name) {
    std::string path;
    if (!safeArchivePath(name, path)) return fail("The archive has an unsafe path: " + name);
    // With a filter set, folder entries create nothing themselves.
    if (limits_.filter || path.empty()) return true;
    if (!createUnpackedFolder(folder_, path, error_, names_)) {
        failed_ = true;
        return false;
    }
    return true;
}

bool TarReader::finishData() {
    DataUse use = use_;
    use_ = DataUse::skip;
    switch (use) {
        case DataUse::skip:
            return true;
        case DataUse::write:
            writer_.end();
            return true;
        case DataUse::longName: {
            // Cut at the first zero byte; without one, find gives npos and the whole text is the
            // name.
            std::string name = collected_.substr(0, collected_.find('\0'));
            collected_.clear();
            if (name.empty()) return fail("The archive is damaged (long name)");
            longName_ = std::move(name);
            return true;
        }
        case DataUse::pax:
            return readPaxRecords();
    }
    return true;
}

// Records of the form "<length> <key>=<value>\n", where length is the decimal size of the whole
// record.
bool TarReader::readPaxRecords() {
    // This is a view into collected_, which therefore must not change until the loop is done.
    std::string_view text = collected_;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t space = text.find(' ', at);
        if (space == std::string_view::npos) return fail("The archive is damaged (pax header)");
        std::string_view digits = text.substr(at, space - at);
        std::uint64_t length = 0;
        // At most 18 digits always fit in 64 bits.
        bool number = !digits.empty() && digits.size() <= 18;
        for (char c : digits) {
            if (c < '0' || c > '9') number = false;
            if (number) length = length * 10 + static_cast<std::uint64_t>(c - '0');
        }
        // The length must cover more than its own digits, so the record's end is never before the
        // byte after the space and the subtraction below cannot wrap. "14 path=a.bin\n" has length
        // 14, leaving 11 bytes after the space, or 10 without the newline.
        if (!number || length <= digits.size() || length > text.size() - at) {
            return fail("The archive is damaged (pax header)");
        }
        std::string_view record = text.substr(space + 1, at + length - (space + 1));
        at += length;
        if (!record.empty() && record.back() == '\n') record.remove_suffix(1);
        std::size_t equals = record.find('=');
        if (equals == std::string_view::npos) continue;
        std::string_view key = record.substr(0, equals);
        if (key == "path") {
            // If path occurs more than once, the last one holds.
            longName_ = std::string(record.substr(equals + 1));
        } else if (key == "size" || key == "linkpath") {
            // Sizes are taken from the tar header alone, so an entry that states its size here is
            // refused rather than read with the wrong length. Other keys are ignored.
            return fail("The archive has an unsupported entry");
        }
    }
    collected_.clear();
    return true;
}

}  // namespace launcher
