// Member names, archive type choice, the unpack folder rule and file creation.
#include <gtest/gtest.h>

#include <string>

#include "release/archive.h"
#include "support/temp_dir.h"

namespace launcher {
namespace {

using testing::TempDir;

// One row of the name table. For a refused name `normalized` is empty, because the test expects a
// refusal to clear the output string. An accepted name may also come out empty: "" and "./" are
// both safe and leave no component.
struct NameCase {
    std::string name;
    bool safe;
    std::string normalized;
};

// A name of `size` bytes made of 200-byte components.
std::string longName(std::size_t size) {
    // The slashes only keep each component under the 255-byte bound, so that the total length
    // decides the result. For 1024 they fall at 200, 401, 602, 803 and 1004, leaving a last
    // component of 19 bytes. A size that is a multiple of 201 would end in a slash and no longer
    // equal its normalized form.
    std::string name(size, 'n');
    for (std::size_t i = 200; i < size; i += 201)
        name[i] = '/';
    return name;
}

TEST(SafeArchivePath, AcceptsAndRefusesNames) {
    // Near misses stand beside the reserved names: com0, lpt10 and console.txt pass while COM9,
    // lpt1.log and con do not. The name with a zero byte needs its explicit length 3, or the
    // string would end at "a" and be accepted. The control character literals are split because
    // "b" is a hex digit and would be read as part of the escape.
    const NameCase cases[] = {
        {"a/b.txt", true, "a/b.txt"},
        {"./a//b/", true, "a/b"},
        {"", true, ""},
        {"./", true, ""},
        {"com0", true, "com0"},
        {"lpt10", true, "lpt10"},
        {"console.txt", true, "console.txt"},
        {"a/.hidden", true, "a/.hidden"},
        {"caf\xC3\xA9/\xFF", true, "caf\xC3\xA9/\xFF"},
        {"../x", false, ""},
        {"a/../../x", false, ""},
        {"a/..", false, ""},
        {"/etc/x", false, ""},
        {"C:x", false, ""},
        {"c:/x", false, ""},
        {"a\\b", false, ""},
        {"..\\x", false, ""},
        {"con", false, ""},
        {"Con.txt", false, ""},
        {"a/NUL.tar.gz", false, ""},
        {"lpt1.log", false, ""},
        {"COM9", false, ""},
        {"aux", false, ""},
        {"a./b", false, ""},
        {"a/b.", false, ""},
        {"a /b", false, ""},
        {"a|b", false, ""},
        {"a?b", false, ""},
        {"a*b", false, ""},
        {"a<b", false, ""},
        {"a\"b", false, ""},
        {std::string("a\0b", 3), false, ""},
        {"a\x1F"
         "b",
         false, ""},
        {"a\x7F"
         "b",
         false, ""},
        {std::string(255, 'n'), true, std::string(255, 'n')},
        {std::string(256, 'n'), false, ""},
        {longName(1024), true, longName(1024)},
        {longName(1025), false, ""},
    };
    for (const NameCase& c : cases) {
        // Starts non-empty so that a call which leaves the output untouched fails the next check,
        // for refused names and for "" alike.
        std::string normalized = "leftover";
        EXPECT_EQ(safeArchivePath(c.name, normalized), c.safe) << c.name;
        EXPECT_EQ(normalized, c.normalized) << c.name;
    }
}

// The error text shows which unpacker was chosen, as each one has its own message for junk. All
// the calls share one `out` folder, which works because none of these failures leaves anything in
// it; otherwise the later calls would report the folder instead.
TEST(UnpackArchive, ChoosesByNameIgnoringCase) {
    TempDir temp;
    std::filesystem::create_directory(temp / "out");
    testing::writeFile(temp / "Build.GZ", "x");
    std::string error;
    EXPECT_FALSE(unpackArchive(temp / "Build.GZ", temp / "out", error, gameUnpackLimits()));
    // A plain .gz is not enough to count as a tar.gz, and the message gives the file name in lower
    // case.
    EXPECT_EQ(error, "Unknown archive type: build.gz");

    // A .TGZ goes to the tar.gz unpacker, a .Zip to the zip unpacker (each refuses junk).
    testing::writeFile(temp / "BUILD.TGZ", "not gzip data at all");
    EXPECT_FALSE(unpackArchive(temp / "BUILD.TGZ", temp / "out", error, gameUnpackLimits()));
    EXPECT_EQ(error, "The download is not a .tar.gz");
    testing::writeFile(temp / "b.Tar.Gz", "not gzip data at all");
    EXPECT_FALSE(unpackArchive(temp / "b.Tar.Gz", temp / "out", error, gameUnpackLimits()));
    EXPECT_EQ(error, "The download is not a .tar.gz");
    testing::writeFile(temp / "b.Zip", "not a zip archive at all");
    EXPECT_FALSE(unpackArchive(temp / "b.Zip", temp / "out", error, gameUnpackLimits()));
    EXPECT_EQ(error, "The download is not a zip archive");

    // The type comes from the name alone, so a missing file with a known ending gets as far as the
    // failed open.
    EXPECT_FALSE(unpackArchive(temp / "missing.zip", temp / "out", error, gameUnpackLimits()));
    EXPECT_EQ(error, "Could not open the download");
    EXPECT_FALSE(unpackArchive(temp / "missing.tgz", temp / "out", error, gameUnpackLimits()));
    EXPECT_EQ(error, "Could not open the download");
}

TEST(UnpackArchive, NeedsAnExistingEmptyFolder) {
    TempDir temp;
    testing::writeFile(temp / "a.zip", "junk");
    // `full` comes into being here as the parent of this file, which also makes it non-empty.
    testing::writeFile(temp / "full" / "file", "x");
    std::string error;
    for (const char* folder : {"missing", "a.zip", "full"}) {
        // a.zip is junk and a.tgz does not exist, yet the folder error is expected for both: the
        // folder must be checked before the archive is opened.
        for (const char* archive : {"a.zip", "a.tgz"}) {
            // Without this, the message from the previous round could satisfy the check below.
            error.clear();
            EXPECT_FALSE(unpackArchive(temp / archive, temp / folder, error, gameUnpackLimits()));
            EXPECT_EQ(error, "The unpack folder must exist and be empty") << folder;
        }
    }
}

TEST(CreateUnpackedFile, CreatesParentsAndRefusesWhatIsThere) {
    TempDir temp;
    // Carries the names already created from call to call. The checks below build on the entries
    // of the earlier ones, so their order matters.
    UnpackedNames names;
    std::string error;
    platform::NewFile file;
    ASSERT_TRUE(createUnpackedFile(temp.path(), "a/b/c.txt", file, error, names));
    ASSERT_TRUE(file.write("hello", 5));
    // Closed before the content is read back, so that the bytes are in the file by then.
    ASSERT_TRUE(file.close());
    EXPECT_EQ(testing::readFile(temp / "a/b/c.txt"), "hello");

    // The same name, a name differing in case, and a file over a folder are all "twice".
    for (const char* again : {"a/b/c.txt", "A/b/C.TXT", "a/B"}) {
        // On a file system that tells case apart, A/b/C.TXT would be a new file, so this refusal
        // has to come from `names` and not from the disk. The message repeats the spelling of the
        // second name.
        EXPECT_FALSE(createUnpackedFile(temp.path(), again, file, error, names));
        EXPECT_EQ(error, std::string("The archive has ") + again + " twice");
    }
    // A file already on disk that this unpacking did not write.
    testing::writeFile(temp / "old", "keep");
    // Here `names` knows nothing of the file, so the refusal has to come from creating it on disk,
    // and the old content must survive.
    EXPECT_FALSE(createUnpackedFile(temp.path(), "old", file, error, names));
    EXPECT_EQ(error, "The archive has old twice");
    EXPECT_EQ(testing::readFile(temp / "old"), "keep");

#ifndef _WIN32
    // A symbolic link is neither followed nor replaced, not even a dangling one. (Windows users
    // cannot make one without a privilege, and Wine has none to make.)
    std::filesystem::create_symlink(temp / "nowhere", temp / "link");
    EXPECT_FALSE(createUnpackedFile(temp.path(), "link", file, error, names));
    EXPECT_EQ(error, "The archive has link twice");
    // Opening through the link would have created its target, so a missing target shows that the
    // link was not followed.
    EXPECT_FALSE(std::filesystem::exists(temp / "nowhere"));
#endif

    // A parent that is a file, in any letter case.
    EXPECT_FALSE(createUnpackedFile(temp.path(), "A/B/C.txt/d", file, error, names));
    // A file in the place of a parent gets the folder message rather than "twice", and the message
    // names the whole member, not the parent that failed.
    EXPECT_EQ(error, "Could not create the folder for A/B/C.txt/d");
    EXPECT_FALSE(createUnpackedFolder(temp.path(), "a/b/C.TXT", error, names));
    EXPECT_EQ(error, "Could not create the folder a/b/C.TXT");

    // Folders may repeat, also in another letter case.
    EXPECT_TRUE(createUnpackedFolder(temp.path(), "a/b", error, names));
    EXPECT_TRUE(createUnpackedFolder(temp.path(), "a/x", error, names));
}

TEST(CreateUnpackedFile, KeepsExecuteRightsOnlyWhenAsked) {
#ifdef _WIN32
    // GTEST_SKIP returns from the test body, so the checks below do not run on Windows.
    GTEST_SKIP() << "Windows files have no execute rights to keep";
#endif
    TempDir temp;
    UnpackedNames names;
    std::string error;
    platform::NewFile file;
    ASSERT_TRUE(createUnpackedFile(temp.path(), "run", file, error, names, true));
    ASSERT_TRUE(createUnpackedFile(temp.path(), "data", file, error, names, false));
    file.close();
    using std::filesystem::perms;
    auto run = std::filesystem::status(temp / "run").permissions();
    auto data = std::filesystem::status(temp / "data").permissions();
    EXPECT_NE(run & perms::owner_exec, perms::none);
    // The file made with `false` may carry no execute bit for owner, group or others, and the next
    // check also rules out write access beyond the owner and set-uid.
    EXPECT_EQ(data & (perms::owner_exec | perms::group_exec | perms::others_exec), perms::none);
    EXPECT_EQ(data & (perms::group_write | perms::others_write | perms::set_uid), perms::none);
}

}  // namespace
}  // namespace launcher
