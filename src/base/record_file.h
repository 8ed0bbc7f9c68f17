// The "BWRF" record file: a small checksummed container of tagged fields used by the profiles
// ("LPRF") and the saved login ("LACC").
//
// Layout (little-endian): "BWRF", container version 1, four-byte kind, uint16 record version,
// varint payload length, payload, uint64 checksum of every byte before it. A field is varint
// tag, varint length, bytes. A lookup takes the last field with the tag.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.h"

namespace launcher {

struct RecordField {
    std::uint32_t tag = 0;
    std::size_t offset = 0;  // into RecordData::payload
    std::size_t length = 0;
};

// A parsed payload: the bytes and the fields found in them, in file order.
struct RecordData {
    std::string payload;
    std::vector<RecordField> fields;
    std::uint16_t recordVersion = 0;
};

// The checksum of the container (fmix64-based, seeded with "bwrf0001").
std::uint64_t recordChecksum(std::string_view bytes);

// Appends an unsigned LEB128 varint.
void appendVarint(std::string& out, std::uint64_t value);

// Builds a payload field by field.
class RecordWriter {
public:
    void addBytes(std::uint32_t tag, std::string_view bytes);
    void addText(std::uint32_t tag, std::string_view text) { addBytes(tag, text); }
    void addVarint(std::uint32_t tag, std::uint64_t value);
    void addRecord(std::uint32_t tag, const RecordWriter& inner) { addBytes(tag, inner.payload()); }
    const std::string& payload() const { return payload_; }

private:
    std::string payload_;
};

// The whole file image for `kind` (four ASCII bytes) and `payload`.
std::string buildRecordFile(std::string_view kind, std::string_view payload);

// Checks a whole file image and splits its payload into fields. False at the first failed check.
bool parseRecordFile(std::string_view bytes, std::string_view kind, RecordData& out);

// Splits a payload (for example a nested record) into fields. False when it is malformed.
bool splitRecordFields(std::string_view payload, std::vector<RecordField>& fields);

// Writes the whole file through writeFileAtomically with `access`. False with the reason in
// `error` (for example "could not create a temporary file: Permission denied").
[[nodiscard]] bool writeRecordFile(const std::filesystem::path& path, std::string_view kind,
                                   std::string_view payload, std::string& error,
                                   FileAccess access = FileAccess::shared);

// Reads and checks the whole file. False when it cannot be opened (missing, a link or a pipe:
// "could not open the file: No such file or directory") or fails a check ("it is not a LPRF
// record", "its length is not the one its header gives", "its checksum or fields are damaged"),
// with the reason in `error`.
[[nodiscard]] bool readRecordFile(const std::filesystem::path& path, std::string_view kind,
                                  RecordData& out, std::string& error);

// Lookups: the last field with `tag`, or the default when there is none. recordVarint decodes at
// most 64 bits and also gives the default when the field's bytes are not a whole varint.
std::string recordBytes(const RecordData& data, std::uint32_t tag, std::string_view fallback = {});
std::string recordText(const RecordData& data, std::uint32_t tag, std::string_view fallback = {});
std::uint64_t recordVarint(const RecordData& data, std::uint32_t tag, std::uint64_t fallback = 0);

// A nested record's fields, read from the bytes of a field. False when they are malformed.
bool readNestedRecord(std::string_view bytes, RecordData& out);

}  // namespace launcher
