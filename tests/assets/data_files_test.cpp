// The data-file table: the generator's ordering and exact bytes (on a fixture table made by the
// same generator), and forEachDataFile's prefix rule and visiting order.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/asset_tables.h"
#include "assets/assets.h"

namespace launcher {

// Runs the data-file lookup on a small fixture table, where each name and the order are known, and
// then on the real table, where only general rules can be checked. The visit helper records what
// forEachDataFileIn passes to its callback, so the tests can compare order and contents as plain
// vectors. The fixture's accessor is declared outside the unnamed namespace because it needs
// external linkage to be defined in another source file.
std::span<const DataFileEntry> testDataFileTable();

namespace {

using Visit = std::vector<std::pair<std::string, std::string>>;

// Copies each name and text into strings, so the result doesn't depend on how long the callback's
// views stay valid.
Visit visit(std::span<const DataFileEntry> table, std::string_view prefix) {
    Visit seen;
    forEachDataFileIn(table, prefix, [&](std::string_view name, std::string_view text) {
        seen.emplace_back(std::string(name), std::string(text));
    });
    return seen;
}

std::vector<std::string> names(const Visit& seen) {
    std::vector<std::string> out;
    for (const auto& [name, text] : seen)
        out.push_back(name);
    return out;
}

TEST(DataFileTable, GeneratedTableIsSortedByBytesWithExactTexts) {
    auto table = testDataFileTable();
    std::vector<std::string> got;
    for (const DataFileEntry& e : table)
        got.emplace_back(e.name);
    // Upper case before lower case, '.' before '_', '/' before 'm', only .json files.
    const std::vector<std::string> want = {
        "blocks/Zed.json",     "blocks/acacia_leaves.json", "blocks/oak.json",
        "blocks/oak_log.json", "blocksmith.json",           "creative_tabs.json",
        "items/apple.json",    "items/empty.json",          "recipes/nested/cake.json"};
    EXPECT_EQ(got, want);
    // Texts must survive byte for byte: CRLF line ends, a missing final newline, UTF-8 and an
    // empty file.
    for (const DataFileEntry& e : table) {
        if (e.name == "blocks/oak_log.json") {
            EXPECT_EQ(e.text, "{\r\n  \"id\": \"oak_log\"\r\n}\r\n");
        } else if (e.name == "blocks/Zed.json") {
            EXPECT_EQ(e.text, "{\"id\":\"Zed\"}");
        } else if (e.name == "items/apple.json") {
            // The escape \x84 ends at 'p' because that is no hex digit; a following letter from a
            // to f would be read as part of it.
            EXPECT_EQ(e.text, "{\"id\": \"apple\", \"name\": \"\xC3\x84pfel\"}\r\n");
        } else if (e.name == "items/empty.json") {
            EXPECT_TRUE(e.text.empty());
        }
    }
}

TEST(DataFileTable, PrefixSelectsByLeadingBytes) {
    struct Case {
        std::string_view prefix;
        std::vector<std::string> want;
    };
    // A prefix is compared as bytes and knows no folders: "blocks" also selects blocksmith.json,
    // while "blocks/" does not. Letter case counts, and a prefix one byte longer than a name
    // doesn't match it.
    const Case cases[] = {
        {"blocks/",
         {"blocks/Zed.json", "blocks/acacia_leaves.json", "blocks/oak.json",
          "blocks/oak_log.json"}},
        {"blocks",
         {"blocks/Zed.json", "blocks/acacia_leaves.json", "blocks/oak.json", "blocks/oak_log.json",
          "blocksmith.json"}},
        {"blocks/oak", {"blocks/oak.json", "blocks/oak_log.json"}},
        {"items/", {"items/apple.json", "items/empty.json"}},
        {"recipes/", {"recipes/nested/cake.json"}},
        {"creative_tabs.json", {"creative_tabs.json"}},
        {"Blocks/", {}},
        {"blocks/oak_log.json.", {}},
        {"nothing/", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prefix));
        EXPECT_EQ(names(visit(testDataFileTable(), c.prefix)), c.want);
    }
    // The empty prefix begins every name, so the whole table is visited.
    EXPECT_EQ(visit(testDataFileTable(), "").size(), testDataFileTable().size());
}

TEST(DataFileTable, VisitsInByteOrderWhateverTheTableOrder) {
    // A shorter name comes before a longer one that it begins; bytes above 0x7F sort last.
    const DataFileEntry shuffled[] = {
        {"b/\xC3\xA9.json", "3"}, {"b/ab", "2"}, {"b/a", "1"}, {"c/a", "x"}, {"b/B", "0"}};
    // The entry c/a falls outside the prefix. The name starting with 0xC3 comes last only if bytes
    // compare as unsigned; as signed chars it would come first.
    Visit seen = visit(shuffled, "b/");
    const Visit want = {{"b/B", "0"}, {"b/a", "1"}, {"b/ab", "2"}, {"b/\xC3\xA9.json", "3"}};
    EXPECT_EQ(seen, want);
}

TEST(DataFileTable, EmptyCallbackIsIgnored) {
    std::function<void(std::string_view, std::string_view)> none;
    // Calling an empty std::function throws std::bad_function_call, which would fail this test.
    // The empty prefix matches every entry, so the callback would be reached if it weren't
    // checked.
    forEachDataFileIn(testDataFileTable(), "", none);
    forEachDataFile("", none);
}

TEST(DataFileTable, RealTableIsSortedAndReachable) {
    auto table = dataFileTable();
    // Starting at 1 keeps i - 1 valid and skips an empty table. The strict comparison also rejects
    // duplicate names.
    for (std::size_t i = 1; i < table.size(); ++i)
        EXPECT_LT(table[i - 1].name, table[i].name);
    std::size_t count = 0;
    forEachDataFile("", [&](std::string_view, std::string_view) { ++count; });
    EXPECT_EQ(count, table.size());
    forEachDataFile("no-such-folder/", [&](std::string_view, std::string_view) { ADD_FAILURE(); });
}

}  // namespace
}  // namespace launcher
