// The writing half of an unpacking: bytes handed over in any pieces land in the right files, the
// list made from what was written is the one a walk of the folder gives, and a write that fails
// on the writing thread is reported with its own file's name even though the reading has moved on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "release/archive.h"
#include "release/installed_files.h"
#include "release/unpack_writer.h"
#include "support/temp_dir.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>

#include "support/run_program.h"
#endif

namespace launcher {
namespace {

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string patterned(std::size_t size, int seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + static_cast<std::size_t>(seed) * 7) % 251);
    return bytes;
}

TEST(UnpackWriter, WritesEveryFileAndListsWhatAWalkOfTheFolderFinds) {
    testing::TempDir dir;
    struct Member {
        std::string path;
        std::string bytes;
    };
    std::vector<Member> members = {
        {"top/brickwald", patterned(1000, 1)},
        {"top/empty.txt", ""},
        // Larger than a block, so it spans several.
        {"top/packs/big.pak", patterned(UnpackWriter::kBlockBytes * 2 + 12345, 2)},
        {"top/entry.json", "{}"},  // the list's own names are left out of it
    };
    // More files than one block takes, each smaller than a piece.
    for (int i = 0; i < 75; ++i)
        members.push_back({"top/data/f" + std::to_string(i) + ".json", patterned(i * 37, i)});

    std::vector<InstalledFile> written;
    std::string error;
    {
        UnpackWriter writer(&written);
        UnpackedNames names;
        for (const Member& member : members) {
            platform::NewFile file;
            ASSERT_TRUE(createUnpackedFile(dir.path(), member.path, file, error, names)) << error;
            ASSERT_TRUE(writer.begin(std::move(file), member.path));
            // Odd piece sizes, as an inflater hands them out.
            for (std::size_t at = 0; at < member.bytes.size(); at += 70001) {
                const std::size_t n = std::min<std::size_t>(70001, member.bytes.size() - at);
                ASSERT_TRUE(writer.write(member.bytes.data() + at, n));
            }
            writer.end();
        }
        ASSERT_TRUE(writer.finish(error)) << error;
    }
    ASSERT_EQ(written.size(), members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
        EXPECT_EQ(written[i].path, members[i].path);
        EXPECT_EQ(written[i].size, members[i].bytes.size());
        EXPECT_EQ(written[i].sha512, sha512(members[i].bytes)) << members[i].path;
        EXPECT_EQ(readAll(dir.path() / members[i].path), members[i].bytes) << members[i].path;
    }

    std::vector<InstalledFile> walked;
    ASSERT_TRUE(listInstalledFiles(dir.path() / "top", walked, error)) << error;
    const std::vector<InstalledFile> listed = fileListOfUnpacked(written, "top");
    ASSERT_EQ(listed.size(), walked.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i].path, walked[i].path);
        EXPECT_EQ(listed[i].size, walked[i].size);
        EXPECT_EQ(listed[i].sha512, walked[i].sha512) << listed[i].path;
    }
    // A build unpacked straight into the folder: nothing to strip.
    EXPECT_EQ(fileListOfUnpacked(written, "").size(), members.size());
}

#ifndef _WIN32
// In a child process: files may grow to 1 MiB only. Prints the result and exits.
[[noreturn]] void unpackWithFileSizeLimit(const std::filesystem::path& archive,
                                          const std::filesystem::path& out) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1 << 20, 1 << 20};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::vector<InstalledFile> written;
    UnpackLimits limits = gameUnpackLimits();
    limits.written = &written;
    std::string error;
    const bool ok = unpackArchive(archive, out, error, limits);
    std::fprintf(stderr, "ok=%d error=[%s] listed=%zu\n", ok ? 1 : 0, error.c_str(),
                 written.size());
    std::exit(0);
}

// A full disk, made with a file size limit in a child process: writing past it fails with EFBIG
// (SIGXFSZ ignored). The failing member is the second of three; the reading has handed over the
// third by the time the writing thread fails, so the text must come from the writer.
TEST(UnpackWriterDeathTest, AFailedWriteNamesItsOwnFileForEveryArchiveType) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::TempDir dir;
    const auto stage = dir.path() / "stage";
    std::filesystem::create_directories(stage);
    std::ofstream(stage / "a.txt") << "first";
    std::ofstream(stage / "big.bin", std::ios::binary) << patterned(3 << 20, 3);
    std::ofstream(stage / "c.txt") << "third";
    const auto tarGz = dir.path() / "build.tar.gz";
    const auto zip = dir.path() / "build.zip";
    ASSERT_EQ(testing::runProgram({"tar", "-C", stage.string(), "-czf", tarGz.string(), "a.txt",
                                   "big.bin", "c.txt"}),
              0);
    ASSERT_EQ(testing::runProgram({"zip", "-q", "-j", zip.string(), (stage / "a.txt").string(),
                                   (stage / "big.bin").string(), (stage / "c.txt").string()}),
              0);
    int round = 0;
    for (const auto& archive : {tarGz, zip}) {
        SCOPED_TRACE(archive.filename().string());
        const auto out = dir.path() / ("out" + std::to_string(round++));
        std::filesystem::create_directories(out);
        EXPECT_EXIT(unpackWithFileSizeLimit(archive, out), ::testing::ExitedWithCode(0),
                    "ok=0 error=\\[Could not write big.bin \\(disk full\\?\\)\\] listed=1");
    }
}
#endif

}  // namespace
}  // namespace launcher
