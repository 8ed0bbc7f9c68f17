// The archive cases shared by the Linux and the Windows build: archive_cases.py makes them with
// real tools (zip, GNU tar, bsdtar, Python's zipfile and tarfile). On Linux it runs at test time;
// the Windows build runs it on the Linux host at build time (the tools do not run under Wine) and
// this test reads the folder it wrote. The cases that matter most on Windows: "..", absolute and
// drive-letter names, backslashes, reserved and forbidden names, links, non-ASCII names, letter
// case, and execute bits (kept on Linux, harmless on Windows).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>

#include "archive_test_support.h"
#include "base/files.h"

namespace launcher {
namespace {

using nlohmann::json;

// Relative UTF-8 path -> content of every file under `folder`, and "/" + path for folders.
std::map<std::string, std::string> utf8TreeOf(const std::filesystem::path& folder) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        std::u8string name = entry.path().lexically_relative(folder).generic_u8string();
        std::string relative(name.begin(), name.end());
        if (entry.is_directory())
            tree["/" + relative] = "";
        else
            tree[relative] = testing::readFile(entry.path());
    }
    return tree;
}

class ArchiveCasesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
#ifdef BRICKWALD_ARCHIVE_CASES_DIR
        folder_ = BRICKWALD_ARCHIVE_CASES_DIR;
#else
        made_ = new testing::TempDir;
        folder_ = made_->path() / "cases";
        ASSERT_EQ(testing::runProgram(
                      {"/usr/bin/python3", BRICKWALD_ARCHIVE_CASES_SCRIPT, folder_.string()},
                      {.outputPath = testing::kDiscard}),
                  0)
            << "archive_cases.py failed";
#endif
        cases_ = json::parse(testing::readFile(folder_ / "cases.json"), nullptr, false);
    }
    static void TearDownTestSuite() {
        delete made_;
        made_ = nullptr;
    }

    // Every case of the list that expects a refusal (`refused`) or a tree.
    static std::vector<json> casesWhere(bool refused) {
        EXPECT_TRUE(cases_.is_array()) << "no cases.json in " << folder_;
        std::vector<json> chosen;
        if (!cases_.is_array()) return chosen;
        for (const json& c : cases_) {
            if (c.contains("error") == refused) chosen.push_back(c);
        }
        return chosen;
    }

    static inline testing::TempDir* made_ = nullptr;
    static inline std::filesystem::path folder_;
    static inline json cases_;
    testing::UnpackPlace place;
    std::string error;
};

TEST_F(ArchiveCasesTest, RefusedWithTheExactReasonAndNothingEscapes) {
    auto cases = casesWhere(true);
    EXPECT_GE(cases.size(), 70u);
    for (const json& c : cases) {
        SCOPED_TRACE(c.at("name").get<std::string>());
        // UnpackPlace::unpack checks that nothing was written outside the unpack folder.
        EXPECT_FALSE(place.unpack(folder_ / c.at("archive").get<std::string>(), error));
        EXPECT_EQ(error, c.at("error").get<std::string>());
    }
}

TEST_F(ArchiveCasesTest, UnpacksEveryToolsTree) {
    auto cases = casesWhere(false);
    EXPECT_GE(cases.size(), 10u);
    for (const json& c : cases) {
        SCOPED_TRACE(c.at("name").get<std::string>());
        ASSERT_TRUE(place.unpack(folder_ / c.at("archive").get<std::string>(), error)) << error;
        std::map<std::string, std::string> expected;
        for (const auto& [path, content] : c.at("files").items())
            expected[path] = content.get<std::string>();
        for (const json& path : c.at("folders"))
            expected["/" + path.get<std::string>()] = "";
        EXPECT_EQ(utf8TreeOf(place.out()), expected);

#ifndef _WIN32
        // Execute rights kept; nothing else beyond the owner's read and write. (Windows has no
        // such rights: there the files only have to be there, whatever the archive's modes.)
        using std::filesystem::perms;
        for (const auto& [path, content] : c.at("files").items()) {
            auto rights = std::filesystem::status(place.out() / toPath(path)).permissions();
            EXPECT_EQ(rights & (perms::group_write | perms::others_write | perms::set_uid |
                                perms::set_gid),
                      perms::none)
                << path;
            bool executable = false;
            for (const json& name : c.at("executable"))
                executable = executable || name == path;
            EXPECT_EQ((rights & perms::owner_exec) != perms::none, executable) << path;
        }
#endif
    }
}

}  // namespace
}  // namespace launcher
