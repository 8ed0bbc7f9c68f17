/*
 * Fixes the byte format of the record files and the rules for reading them back. A RecordWriter
 * collects tagged fields into a payload, buildRecordFile wraps it in a header and a checksum, and
 * parseRecordFile undoes this into RecordData, whose fields are offsets and lengths into its own
 * payload. Most tests build a good image, alter chosen bytes and expect a refusal; since the
 * checksum would catch nearly any edit, reseal repairs it whenever a different check is meant to
 * fail. The disk functions carry the same images and add an error text.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "base/record_file.h"
#include "support/temp_dir.h"

namespace launcher {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// Turns each pair of hex digits into one byte; an odd digit at the end is ignored, and a pair that
// does not start as a hex number makes std::stoi throw.
std::string fromHex(std::string_view hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return out;
}

// A byte string from a literal, embedded zero bytes included.
template <std::size_t N>
std::string raw(const char (&literal)[N]) {
    // N counts the literal's closing zero byte, so it is left off. Building from a plain pointer
    // would instead stop at the first embedded zero.
    return std::string(literal, N - 1);
}

// Re-seals an edited image with a correct checksum, so that a check after the checksum is the
// one that fails.
std::string reseal(std::string image) {
    // The image must have at least 8 bytes, or the subtraction wraps round to a huge size. Those
    // last 8 are replaced by the checksum of everything before them, lowest byte first.
    image.resize(image.size() - 8);
    std::uint64_t sum = recordChecksum(image);
    for (int i = 0; i < 8; ++i)
        image.push_back(static_cast<char>(sum >> (8 * i)));
    return image;
}

// An image with an arbitrary payload and a correct length and checksum.
std::string imageWithPayload(std::string_view payload) {
    return buildRecordFile("LPRF", payload);
}

TEST(RecordChecksum, KnownValues) {
    // Computed separately from the algorithm's definition: no bytes, a tail only, one whole
    // group, a group and a tail.
    EXPECT_EQ(recordChecksum(""), 0x46136f09e67661b1ULL);
    EXPECT_EQ(recordChecksum("a"), 0x4238d84f4b30d7baULL);
    EXPECT_EQ(recordChecksum("abcdefgh"), 0xab75c14369858c11ULL);
    EXPECT_EQ(recordChecksum("hello world"), 0xaef955426fd7ae24ULL);
}

TEST(RecordFile, KnownImageAndRoundTrip) {
    RecordWriter writer;
    writer.addText(1, "Alice");
    writer.addVarint(2, 300);
    const std::string image = buildRecordFile("LPRF", writer.payload());
    // The bytes in order: 4 of magic, container version 1, the kind LPRF, record version 1 in two
    // bytes, and payload length 0b (11). Then come field 1 with length 5 and "Alice", field 2 with
    // length 2 and 300 as the varint ac 02, and the 8 checksum bytes.
    EXPECT_EQ(image, fromHex("42575246014c50524601000b0105416c6963650202ac02ea1ec5f767a47984"));

    TempDir dir;
    auto path = dir / "launcher_profiles.dat";
    std::string error;
    ASSERT_TRUE(writeRecordFile(path, "LPRF", writer.payload(), error)) << error;
    EXPECT_EQ(readFile(path), image);
    RecordData data;
    ASSERT_TRUE(readRecordFile(path, "LPRF", data, error)) << error;
    EXPECT_EQ(data.recordVersion, 1);
    ASSERT_EQ(data.fields.size(), 2u);
    EXPECT_EQ(recordText(data, 1), "Alice");
    EXPECT_EQ(recordVarint(data, 2), 300u);
    // Tag 3 was never written, so both getters hand back the fallback they are given.
    EXPECT_EQ(recordText(data, 3, "none"), "none");
    EXPECT_EQ(recordVarint(data, 3, 7), 7u);

    EXPECT_FALSE(readRecordFile(dir / "missing.dat", "LPRF", data, error));
    EXPECT_TRUE(error.starts_with("could not open the file: ")) << error;
    EXPECT_FALSE(readRecordFile(path, "LACC", data, error));
    EXPECT_EQ(error, "it is not a LACC record");
}

TEST(RecordFile, RejectsEveryDamagedImage) {
    RecordWriter writer;
    writer.addText(1, "Alice");
    writer.addVarint(2, 300);
    const std::string good = buildRecordFile("LPRF", writer.payload());

    std::string lastByte = good;
    lastByte.back() ^= 0x01;
    std::string payloadByte = good;
    // The payload starts at offset 12 with a tag and a length, so offset 14 is the "A" of "Alice".
    // The fields would still parse; only the checksum shows the change.
    payloadByte[14] ^= 0x20;
    std::string badMagic = good;
    badMagic[0] = 'X';
    std::string badContainer = good;
    badContainer[4] = 2;
    // The payload length says one byte less than there is, then one more.
    std::string longer = good;
    // Offset 11 is the payload length, a single byte here because 11 is below 128.
    longer[11] = static_cast<char>(longer[11] + 1);
    std::string shorter = good;
    shorter[11] = static_cast<char>(shorter[11] - 1);
    std::string extraByte = good.substr(0, good.size() - 8) + "x" + good.substr(good.size() - 8);

    const struct {
        const char* name;
        std::string image;
    } cases[] = {
        {"empty", ""},
        {"19 bytes", good.substr(0, 19)},
        {"last byte changed", lastByte},
        {"payload byte changed", payloadByte},
        {"bad magic", reseal(badMagic)},
        {"container version 2", reseal(badContainer)},
        {"wrong kind", buildRecordFile("LACC", writer.payload())},
        {"length one too long", reseal(longer)},
        {"length one too short", reseal(shorter)},
        {"one byte more than the length says", reseal(extraByte)},
        {"truncated length varint", reseal(good.substr(0, 11) + "\x80\x80" + std::string(8, 0))},
        {"tag above 0xFFFFFFFF", imageWithPayload(raw("\x80\x80\x80\x80\x10\x00"))},
        {"tag varint past 64 bits",
         imageWithPayload(raw("\x80\x80\x80\x80\x80\x80\x80\x80\x80\x02\x00"))},
        {"field length past the end", imageWithPayload("\x01\x03"
                                                       "ab")},
        {"field length varint of 64 bits",
         imageWithPayload(raw("\x01\x80\x80\x80\x80\x80\x80\x80\x80\x80\x00"))},
        {"field cut inside its tag", imageWithPayload("\x81")},
    };
    for (const auto& c : cases) {
        RecordData data;
        // The leftover field proves that a failed parse clears the caller's data instead of
        // leaving old fields in it.
        data.fields.push_back({9, 0, 0});
        EXPECT_FALSE(parseRecordFile(c.image, "LPRF", data)) << c.name;
        EXPECT_TRUE(data.fields.empty()) << c.name;
    }
    RecordData data;
    EXPECT_TRUE(parseRecordFile(good, "LPRF", data));
}

TEST(RecordFile, EdgeCasesThatAreValid) {
    RecordData data;
    // An empty payload: the smallest valid file, with no fields.
    std::string empty = buildRecordFile("LACC", "");
    // That is 11 bytes up to the record version, 1 for the length 0, and 8 for the checksum.
    EXPECT_EQ(empty.size(), 20u);
    ASSERT_TRUE(parseRecordFile(empty, "LACC", data));
    EXPECT_TRUE(data.fields.empty());

    // The largest tag, an empty field, and a record version other than 1 (handed on unchecked).
    RecordWriter writer;
    writer.addText(0xFFFFFFFFu, "max");
    writer.addText(4, "");
    std::string image = buildRecordFile("LPRF", writer.payload());
    // Offsets 9 and 10 hold the record version, low byte first, so 7 and 1 read back as 0x0107.
    image[9] = 7;
    image[10] = 1;
    ASSERT_TRUE(parseRecordFile(reseal(image), "LPRF", data));
    EXPECT_EQ(data.recordVersion, 0x0107);
    EXPECT_EQ(recordText(data, 0xFFFFFFFFu), "max");
    // A field that is present but empty counts as found, so the fallback is not used.
    EXPECT_EQ(recordText(data, 4, "default"), "");

    // A length written with redundant groups (0 as 0x80 0x00) is still read.
    std::string padded = reseal(image.substr(0, 11) + raw("\x80\x00") + std::string(8, 0));
    ASSERT_TRUE(parseRecordFile(padded, "LPRF", data));
    EXPECT_TRUE(data.fields.empty());
}

TEST(RecordFile, LastFieldWinsAndVarintsUseAllBits) {
    RecordWriter writer;
    writer.addText(5, "first");
    writer.addVarint(6, 1);
    writer.addText(5, "second");
    writer.addVarint(6, 0xFFFFFFFFFFFFFFFFULL);
    writer.addVarint(7, 0);
    writer.addBytes(8, "\x80\x80");  // a varint cut short
    RecordData data;
    ASSERT_TRUE(parseRecordFile(buildRecordFile("LPRF", writer.payload()), "LPRF", data));
    // Parsing keeps repeated tags as separate fields; it is the getters that pick the last one.
    EXPECT_EQ(data.fields.size(), 6u);
    EXPECT_EQ(recordText(data, 5), "second");
    EXPECT_EQ(recordVarint(data, 6), 0xFFFFFFFFFFFFFFFFULL);
    EXPECT_EQ(recordVarint(data, 7, 9), 0u);
    // The field itself is well formed, so the file parses, but its content ends in the middle of a
    // number and the getter returns the fallback. Tag 7 differs: its stored 0 is a real value and
    // wins over the 9.
    EXPECT_EQ(recordVarint(data, 8, 9), 9u);
}

TEST(RecordFile, NestedRecords) {
    RecordWriter first;
    first.addText(1, "Default");
    first.addVarint(2, 3);
    RecordWriter second;
    second.addText(1, "Snapshots");
    RecordWriter outer;
    outer.addRecord(10, first);
    outer.addRecord(10, second);
    outer.addText(11, "Default");

    RecordData data;
    ASSERT_TRUE(parseRecordFile(buildRecordFile("LPRF", outer.payload()), "LPRF", data));
    std::vector<std::string> names;
    // Walking the fields is the way to reach every record under a repeated tag, as recordBytes
    // gives only the last one.
    for (const RecordField& field : data.fields) {
        if (field.tag != 10) continue;
        RecordData inner;
        ASSERT_TRUE(readNestedRecord(data.payload.substr(field.offset, field.length), inner));
        names.push_back(recordText(inner, 1));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Default", "Snapshots"}));
    RecordData inner;
    ASSERT_TRUE(readNestedRecord(recordBytes(data, 10), inner));
    EXPECT_EQ(recordText(inner, 1), "Snapshots");
    // The length says 5 but only 3 bytes follow. The literal is split because "abc" are hex digits
    // and would otherwise be read as part of the \x05 escape.
    EXPECT_FALSE(
        readNestedRecord("\x01\x05"
                         "abc",
                         inner));
    EXPECT_TRUE(inner.fields.empty());
}

TEST(RecordFile, DamagedFileOnDiskIsRejected) {
    TempDir dir;
    auto path = dir / "launcher_account.dat";
    std::string error;
    ASSERT_TRUE(writeRecordFile(path, "LACC", "\x01\x02hi", error)) << error;
    std::string bytes = readFile(path);
    bytes.push_back('\0');
    writeFile(path, bytes);
    RecordData data;
    EXPECT_FALSE(readRecordFile(path, "LACC", data, error));
    EXPECT_EQ(error, "its length is not the one its header gives");
    // The right length with a changed byte: the checksum catches it.
    bytes.pop_back();
    // The image has 24 bytes, so this is offset 19, inside the stored checksum at 16 to 23; the
    // fields themselves are unchanged.
    bytes[bytes.size() - 5] ^= 1;
    writeFile(path, bytes);
    EXPECT_FALSE(readRecordFile(path, "LACC", data, error));
    EXPECT_EQ(error, "its checksum or fields are damaged");
}

}  // namespace
}  // namespace launcher
