// The "BWRF" record container: building, checking and splitting file images, and field lookups.
#include "base/record_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "base/files.h"
#include "platform/file_system.h"

namespace launcher {

namespace {

constexpr std::string_view kMagic = "BWRF";
constexpr std::uint8_t kContainerVersion = 1;
constexpr std::uint16_t kRecordVersion = 1;
constexpr std::size_t kHeaderSize = 11;  // magic, container version, kind, record version
constexpr std::size_t kChecksumSize = 8;
// The smallest image has an empty payload: 11 header bytes, the single byte 00 as its length, and
// 8 checksum bytes make 20.
constexpr std::size_t kMinimumSize = 20;  // header, a one-byte length, checksum
constexpr std::uint64_t kGolden = 0x9e3779b97f4a7c15ULL;
constexpr std::uint64_t kChecksumSeed = 0x6277726630303031ULL;  // "bwrf0001" read big-endian

// MurmurHash3's 64-bit finaliser.
std::uint64_t fmix64(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

// The caller keeps offset + count inside `bytes` and count at 8 or below, since a larger shift
// would be undefined. A count of zero reads nothing and gives 0. The cast through unsigned char
// stops a byte of 0x80 or more from being sign-extended over the higher bytes. The bytes 01 02
// give 0x0201.
std::uint64_t readLittleEndian(std::string_view bytes, std::size_t offset, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[offset + i]))
                 << (8 * i);
    }
    return value;
}

// Decodes an unsigned LEB128 varint from bytes[pos, end). Fails when it runs past `end` or needs
// more than `maxBits` bits; on success `pos` is just after it.
bool readVarint(std::string_view bytes, std::size_t& pos, std::size_t end, unsigned maxBits,
                std::uint64_t& value) {
    value = 0;
    for (unsigned shift = 0; pos < end; shift += 7) {
        // With maxBits 64 a tenth byte (shift 63) still gets through and an eleventh (shift 70) is
        // refused. With 63 the tenth byte is refused already.
        if (shift >= maxBits) return false;
        auto byte = static_cast<unsigned char>(bytes[pos++]);
        std::uint64_t group = byte & 0x7F;
        // Near the limit only part of a group fits. At shift 63 of 64 one bit is left, so the
        // group may be 0 or 1; without this test the higher bits would be shifted out silently and
        // a wrong value returned.
        if (maxBits - shift < 7 && (group >> (maxBits - shift)) != 0) return false;
        value |= group << shift;
        if ((byte & 0x80) == 0) return true;
    }
    // Reached when the range is empty or its last byte still has the continuation bit set. `pos`
    // has moved by then, so callers give up on the input rather than read on.
    return false;
}

// The field with `tag` that comes last in the payload, or null.
const RecordField* findLast(const RecordData& data, std::uint32_t tag) {
    // Walking backwards makes a later field override an earlier one with the same tag. The pointer
    // returned goes into data.fields and lasts only while that vector is unchanged.
    for (auto it = data.fields.rbegin(); it != data.fields.rend(); ++it) {
        if (it->tag == tag) return &*it;
    }
    return nullptr;
}

}  // namespace

std::uint64_t recordChecksum(std::string_view bytes) {
    const std::size_t count = bytes.size();
    // The length is part of the starting value, so inputs of different lengths start from
    // different states. The multiplications here wrap modulo 2^64 by design of unsigned
    // arithmetic. Changing any constant or step makes existing files fail their check.
    std::uint64_t hash = (static_cast<std::uint64_t>(count) * kGolden) ^ kChecksumSeed;
    std::size_t offset = 0;
    for (; offset + 8 <= count; offset += 8) {
        hash = (hash ^ fmix64(readLittleEndian(bytes, offset, 8))) * kGolden;
    }
    const std::size_t rest = count - offset;
    // The tail holds 0 to 7 bytes: 20 bytes are two blocks and a tail of 4. With no tail the
    // argument is 0, and fmix64(0) is 0, so the hash passes through unchanged.
    hash ^= fmix64(readLittleEndian(bytes, offset, rest) ^ rest);
    return fmix64(hash);
}

// Writes seven bits at a time, lowest first, with the top bit set on each byte but the last. 300
// becomes AC 02: its low seven bits are 0x2C, plus 0x80, then 300 >> 7 is 2. Zero still writes one
// byte, 00.
void appendVarint(std::string& out, std::uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

// Tag 3 with "ab" is written as 03 02 61 62. Nothing is looked up or replaced: adding a tag twice
// keeps both fields, and the lookups then see the second. Empty bytes make a field of length 0,
// which differs from an absent one.
void RecordWriter::addBytes(std::uint32_t tag, std::string_view bytes) {
    appendVarint(payload_, tag);
    appendVarint(payload_, bytes.size());
    payload_.append(bytes);
}

void RecordWriter::addVarint(std::uint32_t tag, std::uint64_t value) {
    // The number is encoded on its own first because its length has to be written before it. Tag 1
    // with value 300 becomes 01 02 AC 02.
    std::string encoded;
    appendVarint(encoded, value);
    addBytes(tag, encoded);
}

std::string buildRecordFile(std::string_view kind, std::string_view payload) {
    std::string out;
    out.reserve(kHeaderSize + 10 + payload.size() + kChecksumSize);
    out.append(kMagic);
    out.push_back(static_cast<char>(kContainerVersion));
    // The kind is cut or padded with spaces to four bytes, so the header stays 11 bytes long and
    // the fixed offsets in parseRecordFile hold.
    out.append(kind.substr(0, 4));
    out.append(4 - std::min<std::size_t>(kind.size(), 4), ' ');
    out.push_back(static_cast<char>(kRecordVersion & 0xFF));
    out.push_back(static_cast<char>(kRecordVersion >> 8));
    appendVarint(out, payload.size());
    out.append(payload);
    // Computed before its own bytes are appended, so it covers the header, the length and the
    // payload. parseRecordFile hashes the same range.
    std::uint64_t checksum = recordChecksum(out);
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>(checksum >> (8 * i)));
    return out;
}

// An empty payload is valid and has no fields. On failure `fields` may hold those found before the
// bad one, which is why the callers here split into a local vector and move it out only on
// success.
bool splitRecordFields(std::string_view payload, std::vector<RecordField>& fields) {
    fields.clear();
    std::size_t pos = 0;
    const std::size_t end = payload.size();
    while (pos < end) {
        std::uint64_t tag = 0;
        std::uint64_t length = 0;
        // The tag is decoded with 64 bits and then compared, so one above 32 bits is refused
        // instead of being truncated to some other tag.
        if (!readVarint(payload, pos, end, 64, tag) || tag > 0xFFFFFFFFULL) return false;
        if (!readVarint(payload, pos, end, 63, length)) return false;
        // Written as a subtraction because pos + length could wrap for a huge length; `pos` never
        // exceeds `end`, so end - pos cannot. A length equal to the rest is fine.
        if (length > end - pos) return false;
        // The offset counts from the start of the payload, so it stays right once the payload is
        // copied into a RecordData.
        fields.push_back({static_cast<std::uint32_t>(tag), pos, static_cast<std::size_t>(length)});
        pos += static_cast<std::size_t>(length);
    }
    return true;
}

// `out` is emptied first and filled only after the last check, so a failure leaves an empty
// record. For that reason `bytes` must not be a view into out.payload.
bool parseRecordFile(std::string_view bytes, std::string_view kind, RecordData& out) {
    out = RecordData{};
    // Has to come first: the fixed offsets below and the subtraction of the checksum size rely on
    // at least 20 bytes.
    if (bytes.size() < kMinimumSize || kind.size() != 4) return false;
    if (bytes.substr(0, 4) != kMagic) return false;
    if (static_cast<unsigned char>(bytes[4]) != kContainerVersion) return false;
    if (bytes.substr(5, 4) != kind) return false;

    const std::size_t payloadEnd = bytes.size() - kChecksumSize;
    std::size_t pos = kHeaderSize;
    std::uint64_t length = 0;
    // Bounded by payloadEnd, so a length that never terminates cannot run on into the checksum
    // bytes.
    if (!readVarint(bytes, pos, payloadEnd, 64, length)) return false;
    if (length != payloadEnd - pos) return false;  // neither a gap nor extra bytes

    if (recordChecksum(bytes.substr(0, payloadEnd)) !=
        readLittleEndian(bytes, payloadEnd, kChecksumSize)) {
        return false;
    }

    std::string_view payload = bytes.substr(pos, payloadEnd - pos);
    std::vector<RecordField> fields;
    if (!splitRecordFields(payload, fields)) return false;
    out.payload.assign(payload);
    out.fields = std::move(fields);
    // Offset 9 follows the magic, container version and kind (4 + 1 + 4). The record version is
    // handed on to the caller, not compared here.
    out.recordVersion = static_cast<std::uint16_t>(readLittleEndian(bytes, 9, 2));
    return true;
}

bool writeRecordFile(const std::filesystem::path& path, std::string_view kind,
                     std::string_view payload, std::string& error, FileAccess access) {
    // buildRecordFile would pad or cut another length, and the file could then not be read back
    // under the kind it was written with.
    if (kind.size() != 4) {
        error = "a record kind has four letters";
        return false;
    }
    return writeFileAtomically(path, buildRecordFile(kind, payload), error, access);
}

bool readRecordFile(const std::filesystem::path& path, std::string_view kind, RecordData& out,
                    std::string& error) {
    out = RecordData{};
    if (kind.size() != 4) {
        error = "a record kind has four letters";
        return false;
    }
    // The stores' files are a few kilobytes to a few megabytes; none is near this.
    constexpr std::uint64_t kReadLimit = std::uint64_t(256) << 20;
    std::FILE* file = platform::openFile(path, "rb");
    if (!file) {
        error = "could not open the file: " + std::generic_category().message(errno);
        return false;
    }

    // The header and the payload length first: a file of another kind, or one whose size is not
    // what its header says, is refused before anything more is read.
    constexpr std::size_t kLongestHead = kHeaderSize + 10;  // a varint has at most 10 bytes
    std::string bytes(kLongestHead, '\0');
    // A short count is normal here: the smallest record has 20 bytes and this asks for 21.
    // Shrinking the string leaves only bytes that were really read.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::size_t pos = kHeaderSize;
    std::uint64_t length = 0;
    // 12 bytes are the header and at least one length byte. The size test stands first because the
    // operands after it index into the string.
    const bool header = bytes.size() >= kMinimumSize - kChecksumSize &&
                        bytes.substr(0, 4) == kMagic &&
                        static_cast<unsigned char>(bytes[4]) == kContainerVersion &&
                        std::string_view(bytes).substr(5, 4) == kind;
    if (!header) {
        std::fclose(file);
        error = "it is not a " + std::string(kind) + " record";
        return false;
    }
    std::error_code ec;
    bool ok = readVarint(bytes, pos, bytes.size(), 64, length) &&
              length <= kReadLimit - pos - kChecksumSize;
    // This sum may wrap when the length was refused, but then `ok` is already false and the value
    // is not relied on.
    const std::uint64_t expected = pos + length + kChecksumSize;
    ok = ok && std::filesystem::file_size(path, ec) == expected && !ec;
    if (!ok) {
        std::fclose(file);
        error = "its length is not the one its header gives";
        return false;
    }
    // A payload of 100 bytes gives 12 + 100 + 8 = 120 expected bytes; 21 are in hand, so 99 are
    // read after them. A record of 20 or 21 bytes is already complete.
    if (bytes.size() < expected) {
        const std::size_t had = bytes.size();
        bytes.resize(static_cast<std::size_t>(expected));
        ok = std::fread(bytes.data() + had, 1, bytes.size() - had, file) == bytes.size() - had;
    }
    std::fclose(file);
    if (!ok) {
        error = "it could not be read whole";
        return false;
    }
    // The kind and the length have been checked above, so what remains to be refused here is the
    // checksum or the field split, as the message says.
    if (!parseRecordFile(bytes, kind, out)) {
        error = "its checksum or fields are damaged";
        return false;
    }
    return true;
}

std::string recordBytes(const RecordData& data, std::uint32_t tag, std::string_view fallback) {
    const RecordField* field = findLast(data, tag);
    if (!field) return std::string(fallback);
    // A field of length 0 gives an empty string, not the fallback. The fields must belong to this
    // payload, since substr throws when the offset lies past its end.
    return data.payload.substr(field->offset, field->length);
}

std::string recordText(const RecordData& data, std::uint32_t tag, std::string_view fallback) {
    return recordBytes(data, tag, fallback);
}

std::uint64_t recordVarint(const RecordData& data, std::uint32_t tag, std::uint64_t fallback) {
    const RecordField* field = findLast(data, tag);
    if (!field) return fallback;
    std::string_view bytes = std::string_view(data.payload).substr(field->offset, field->length);
    std::size_t pos = 0;
    std::uint64_t value = 0;
    // A field of length 0 has no varint to decode and so gives the fallback too.
    if (!readVarint(bytes, pos, bytes.size(), 64, value)) return fallback;
    return value;
}

// A nested record is bare fields without header or checksum, so recordVersion stays 0. `out` is
// emptied before `bytes` is read, so it must not be the record that `bytes` points into.
bool readNestedRecord(std::string_view bytes, RecordData& out) {
    out = RecordData{};
    std::vector<RecordField> fields;
    if (!splitRecordFields(bytes, fields)) return false;
    out.payload.assign(bytes);
    out.fields = std::move(fields);
    return true;
}

}  // namespace launcher
