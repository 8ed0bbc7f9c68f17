// The release tool's check-data, as whoever edits the data runs it: a child process on a real
// folder, checked by the launcher's own loader.
#include <gtest/gtest.h>

#include <string>

#include "data_copy.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace launcher {
namespace {

using testing::DataCopy;
using testing::ProgramRun;
using testing::TempDir;

// Puts the tool's path and the subcommand before the caller's arguments. The result keeps the exit
// code, the standard output and the error output apart, so a test can check that a message went to
// the right one.
ProgramRun checkData(const TempDir& dir, const std::vector<std::string>& args) {
    std::vector<std::string> all = {BRICKWALD_RELEASE_TOOL, "check-data"};
    all.insert(all.end(), args.begin(), args.end());
    return testing::runProgramIn(dir.path(), all);
}

TEST(CheckData, TheRepositorysDataFolderIsFine) {
    TempDir dir;
    const std::string folder = BRICKWALD_SOURCE_DIR "/data";
    ProgramRun run = checkData(dir, {folder});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The counts are those of the shipped data, so adding or removing a block or item file means
    // changing this line too. The folder is printed exactly as it was passed.
    EXPECT_EQ(run.out, folder + ": 227 blocks and 88 items are fine\n");
    EXPECT_EQ(run.err, "");
}

TEST(CheckData, PrintsTheFirstProblemOfABrokenCopy) {
    struct Row {
        const char* file;
        const char* text;  // nullptr removes the file
        const char* message;
    };
    // Each row spoils one file while the rest stay as shipped. An emptied frame_post.json is no
    // longer a frame block, hence 51 of 52. A wax disc with song 1 clashes with another disc,
    // while one without a song leaves 13 unused. Marble is a file without an id in the compiled-in
    // list, and sulfur the reverse, an id without a file.
    const Row rows[] = {
        {"blocks/stone.json", "{\"name\": \"Stone\",\r\n", "blocks/stone.json isn't a JSON object"},
        {"blocks/stone.json", R"({"render": "frame"})",
         "blocks/stone.json: a new frame block needs its shape in world/blocks/frame.cpp (and "
         "FRAME_KINDS)"},
        {"blocks/frame_post.json", R"({})",
         "blocks/: 52 frame blocks expected (world/blocks/frame.cpp), found 51"},
        {"items/music_disc_wax.json", R"({"texture": "t", "music_disc": 1})",
         "items/music_disc_wax.json: another disc has song 1"},
        {"items/music_disc_wax.json", R"({"texture": "t"})", "items/: no music disc has song 13"},
        {"items/glock_17.json", R"({"texture": "t", "gun": {"rpm": -1}})",
         "items/glock_17.json: gun: \"rpm\", \"magazine\" (1..255), \"burst\", \"pellets\" and "
         "\"range\" are more than 0"},
        {"blocks/marble.json", R"({})",
         "blocks/marble.json: not in block_ids.h (reconfigure: cmake -B build)"},
        {"items/sulfur.json", nullptr,
         "sulfur: in block_ids.h but no file has it (reconfigure: cmake -B build)"},
    };
    TempDir dir;
    const std::filesystem::path folder = dir / "data";
    // The texts come from the table compiled into this test, and the rows below change only the
    // copy in the temporary folder.
    const DataCopy shipped;
    shipped.writeTo(folder);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const std::filesystem::path file = folder / row.file;
        if (row.text) {
            testing::writeFile(file, row.text);
        } else {
            std::filesystem::remove(file);
        }
        ProgramRun run = checkData(dir, {folder.string()});
        EXPECT_EQ(run.exitCode, 1);
        // The whole error output is compared, so a second problem reported after the first would
        // fail the row.
        EXPECT_EQ(run.err, std::string("brickwald-release: ") + row.message + "\n");
        EXPECT_EQ(run.out, "");
        // For the sulfur row the file is already gone; std::filesystem::remove then just returns
        // false.
        std::filesystem::remove(file);
        // Marble is not among the shipped files, so text() would throw from its map lookup. For
        // that row the removal above is already the full repair.
        if (std::string(row.file) != "blocks/marble.json") {
            testing::writeFile(file, shipped.text(row.file));
        }
    }
    // Put back as it was, with a file that is not JSON beside the others: fine again.
    testing::writeFile(folder / "blocks" / "notes.txt", "not data");
    ProgramRun run = checkData(dir, {folder.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
}

TEST(CheckData, NeedsOneFolder) {
    TempDir dir;
    ProgramRun none = checkData(dir, {});
    // A missing argument exits with 2, while a folder that is absent or has bad data exits with 1.
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_EQ(none.err, "brickwald-release: check-data needs a data folder\n");
    const std::string missing = (dir / "nowhere").string();
    ProgramRun absent = checkData(dir, {missing});
    EXPECT_EQ(absent.exitCode, 1);
    EXPECT_EQ(absent.err, "brickwald-release: " + missing + " is not a folder\n");
    // An empty folder has none of the files the id list names.
    std::filesystem::create_directory(dir / "empty");
    ProgramRun empty = checkData(dir, {(dir / "empty").string()});
    EXPECT_EQ(empty.exitCode, 1);
    // No id has a file here, yet only air is named, because the check stops at the first problem.
    EXPECT_EQ(empty.err,
              "brickwald-release: air: in block_ids.h but no file has it (reconfigure: cmake -B "
              "build)\n");
}

}  // namespace
}  // namespace launcher
