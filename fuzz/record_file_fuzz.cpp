// Feeds arbitrary bytes to the record container: once as a whole file image, and once as a
// payload sealed into a valid image, so that the field splitter and the lookups get exercised
// past the checksum.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/record_file.h"

namespace {

void useFields(const launcher::RecordData& data) {
    for (const launcher::RecordField& field : data.fields) {
        if (field.offset > data.payload.size() ||
            field.length > data.payload.size() - field.offset) {
            std::abort();
        }
        std::string bytes = launcher::recordBytes(data, field.tag);
        (void)launcher::recordText(data, field.tag, "fallback");
        (void)launcher::recordVarint(data, field.tag, 7);
        std::vector<launcher::RecordField> inner;
        if (launcher::splitRecordFields(bytes, inner)) {
            launcher::RecordData nested;
            if (!launcher::readNestedRecord(bytes, nested)) std::abort();
            for (const launcher::RecordField& f : nested.fields) {
                (void)launcher::recordBytes(nested, f.tag);
                (void)launcher::recordVarint(nested, f.tag);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);

    launcher::RecordData parsed;
    if (launcher::parseRecordFile(input, "LPRF", parsed)) useFields(parsed);

    // Sealed: the image parses exactly when the payload splits into fields.
    std::string image = launcher::buildRecordFile("LPRF", input);
    std::vector<launcher::RecordField> fields;
    bool splits = launcher::splitRecordFields(input, fields);
    launcher::RecordData sealed;
    if (launcher::parseRecordFile(image, "LPRF", sealed) != splits) std::abort();
    if (splits) {
        if (sealed.payload != input || sealed.recordVersion != 1) std::abort();
        useFields(sealed);
    }
    return 0;
}
