// Zip archives made by Info-ZIP's zip and Python's zipfile, and a hand-built overlapping bomb.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "archive_test_support.h"
#include "crypto/crypto.h"
#include "release/installed_files.h"

namespace launcher {
namespace {

using testing::readFile;
using testing::runPython;
using testing::runTool;
using testing::TempDir;
using testing::writeFile;

// Makes zip archives with real tools, by patching finished bytes or field by field, unpacks them
// and compares the tree or the exact error text. The helpers zip() and python() write below
// `work`, while `place` unpacks under a root of its own, so its containment check sees just what
// the unpacking left. Each unpack() call empties the output folder and clears `error` first. One
// test can therefore try several archives in a row, but must look at the files and the message of
// one run before starting the next.
class ZipTest : public ::testing::Test {
protected:
    // Zips the files of `src` named in `members` (in that order) with Info-ZIP's zip.
    std::filesystem::path zip(std::vector<std::string> members,
                              std::vector<std::string> options = {}) {
        // The name is fixed, so a second call replaces the first archive. A test that needs both
        // has to read the first into memory before it calls again.
        std::filesystem::path archive = work / "a.zip";
        // Info-ZIP's zip adds to an archive that already exists, so members of an earlier call
        // would stay in it.
        std::filesystem::remove(archive);
        std::vector<std::string> args{"zip", "-q"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(archive.string());
        args.insert(args.end(), members.begin(), members.end());
        // Running in `src` makes the member names relative to it: src/build/game.bin is stored as
        // build/game.bin. This is EXPECT and not ASSERT because ASSERT needs a function returning
        // void; after a failure the path is still returned.
        EXPECT_TRUE(runTool(args, work / "src"));
        return archive;
    }
    // Writes a zip with Python's zipfile; `body` uses `z` (the open ZipFile) and `zipfile`.
    std::filesystem::path python(const std::string& body) {
        std::filesystem::path archive = work / "p.zip";
        std::filesystem::remove(archive);
        // `body` is pasted between opening and closing, so it has to start without indentation.
        // `stat` is imported for bodies that build Unix file modes.
        std::string program = "import sys, zipfile, stat\nz = zipfile.ZipFile(sys.argv[1], 'w')\n" +
                              body + "\nz.close()\n";
        EXPECT_TRUE(runPython(program, work.path(), {archive.string()}));
        return archive;
    }

    TempDir work;
    testing::UnpackPlace place;
    std::string error;
};

TEST_F(ZipTest, UnpacksWhatZipMade) {
    writeFile(work / "src/build/game.bin", std::string(300000, 'g') + "end");
    writeFile(work / "src/build/data/empty.txt", "");
    writeFile(work / "src/build/data/deep/n\xC3\xA4me.txt", "umlaut");
    // An empty folder appears in the result only if its own entry is stored and unpacked, since no
    // file below it would bring it into being.
    std::filesystem::create_directories(work / "src/build/emptydir");
    std::filesystem::permissions(work / "src/build/game.bin", std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    auto archive = zip({"-r", "build"});
    ASSERT_TRUE(place.unpack(archive, error)) << error;
    // Both trees are keyed by paths relative to their own root, so "out" and "src" compare equal
    // although they lie in different places.
    EXPECT_EQ(testing::treeOf(place.out()), testing::treeOf(work / "src"));
    auto perms = std::filesystem::status(place.out() / "build/game.bin").permissions();
    EXPECT_NE(perms & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
    // The counterpart to game.bin: a file packed without the execute right must not gain it.
    perms = std::filesystem::status(place.out() / "build/data/empty.txt").permissions();
    EXPECT_EQ(perms & std::filesystem::perms::owner_exec, std::filesystem::perms::none);

    // A stored (not deflated) archive too.
    archive = zip({"-r", "build"}, {"-0"});
    ASSERT_TRUE(place.unpack(archive, error)) << error;
    EXPECT_EQ(testing::treeOf(place.out()), testing::treeOf(work / "src"));
}

TEST_F(ZipTest, RaisedCancelFlagStopsTheUnpacking) {
    writeFile(work / "src/build/game.bin", std::string(300000, 'g'));
    writeFile(work / "src/build/data.txt", "data");
    auto archive = zip({"-r", "build"});
    testing::expectCancelStopsTheUnpacking(place, archive);
}

TEST_F(ZipTest, RefusesAStoredSymbolicLink) {
    writeFile(work / "src/dir/target.txt", "t");
    std::filesystem::create_symlink("../../../escaped", work / "src/dir/link");
    // With -y zip stores the link itself. Without it zip would follow the link, whose target does
    // not exist here, and no link member would be made.
    auto archive = zip({"dir/target.txt", "dir/link"}, {"-y"});
    EXPECT_FALSE(place.unpack(archive, error));
    EXPECT_EQ(error, "The archive has a link or special file: dir/link");
}

TEST_F(ZipTest, RefusesMembersDifferingOnlyInCase) {
    writeFile(work / "src/A.txt", "upper");
    writeFile(work / "src/a.txt", "lower");
    EXPECT_FALSE(place.unpack(zip({"A.txt", "a.txt"}), error));
    // The message names the member that came second, so the order given to zip() decides which
    // spelling is reported.
    EXPECT_EQ(error, "The archive has a.txt twice");
    // The first member was already written and keeps its content; the second one did not replace
    // it.
    EXPECT_EQ(readFile(place.out() / "A.txt"), "upper");
}

TEST_F(ZipTest, RefusesUnsafeNames) {
    // One name or more for each rule: climbing out at once or after a detour (a/../../x ends one
    // level above the start), an absolute path, a drive letter, a backslash, device names in
    // either letter case and with an extension, a component ending in a dot or a space, and a
    // forbidden character.
    for (std::string name : {"../x", "a/../../x", "/etc/x", "C:x", "a\\b", "con", "Con.txt",
                             "lpt1.log", "a./b", "a /b", "a|b", "../../../../tmp/bw-escape"}) {
        // Python keeps the name as given on Linux; it comes through the command line.
        std::filesystem::path archive = work / "p.zip";
        std::filesystem::remove(archive);
        ASSERT_TRUE(
            runPython("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n"
                      "z.writestr('ok.txt', b'ok')\n"
                      "z.writestr(zipfile.ZipInfo(sys.argv[2]), b'x')\nz.close()\n",
                      work.path(), {archive.string(), name}));
        EXPECT_FALSE(place.unpack(archive, error)) << name;
        // The name is reported as the archive has it, not in a normalized form.
        EXPECT_EQ(error, "The archive has an unsafe path: " + name);
    }
}

TEST_F(ZipTest, RefusesLinksAndSpecialsMadeOnUnixButNotOnWindows) {
    // Creator system 3 means Unix, and then the upper 16 bits of the external attributes hold the
    // file mode. For the link that is octal 120000 | 777 = 120777, shifted left by 16.
    const std::string unixMember =
        "i = zipfile.ZipInfo('dir/' + sys.argv[2])\ni.create_system = 3\n"
        "i.external_attr = (int(sys.argv[3]) | 0o777) << 16\nz.writestr(i, b'../outside')";
    struct Case {
        int mode;
        const char* name;
    };
    // The type bits come from the C headers and go to Python as a decimal argument. S_IFMT types
    // left out here are the regular file and the folder, which are legitimate members.
    for (Case c : {Case{S_IFLNK, "link"}, Case{S_IFIFO, "fifo"}, Case{S_IFCHR, "char"},
                   Case{S_IFBLK, "block"}, Case{S_IFSOCK, "socket"}}) {
        std::filesystem::path archive = work / "p.zip";
        std::filesystem::remove(archive);
        ASSERT_TRUE(runPython("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n" +
                                  unixMember + "\nz.close()\n",
                              work.path(), {archive.string(), c.name, std::to_string(c.mode)}));
        EXPECT_FALSE(place.unpack(archive, error));
        EXPECT_EQ(error, std::string("The archive has a link or special file: dir/") + c.name);
    }
    // The same link member made on Windows has no Unix attributes: it is a plain file.
    auto archive = python(
        "i = zipfile.ZipInfo('dir/link')\ni.create_system = 0\n"
        "i.external_attr = (stat.S_IFLNK | 0o777) << 16\nz.writestr(i, b'../outside')");
    // Creator system 0 gives the upper attribute bits no Unix meaning, so the same mode must not
    // turn the member into a link.
    ASSERT_TRUE(place.unpack(archive, error)) << error;
    EXPECT_EQ(readFile(place.out() / "dir/link"), "../outside");
    // symlink_status looks at the entry itself; status would follow a link and could report the
    // type of its target.
    EXPECT_EQ(std::filesystem::symlink_status(place.out() / "dir/link").type(),
              std::filesystem::file_type::regular);
}

TEST_F(ZipTest, RefusesUnsupportedEntries) {
    // Flags patched into both headers after writing: bit 0 encrypted, bit 5 patch data, bit 6
    // strong encryption.
    const std::string patchFlag =
        "z.writestr('ok.txt', b'ok')\nz.writestr('dir/f.bin', b'data' * 100)\nz.close()\n"
        "b = bytearray(open(sys.argv[1], 'rb').read())\n"
        "for sig, at in ((b'PK\\x03\\x04', 6), (b'PK\\x01\\x02', 8)):\n"
        "    p = b.rfind(sig)\n    b[p + at] |= int(sys.argv[2])\n"
        "open(sys.argv[1], 'wb').write(b)\nz = zipfile.ZipFile(sys.argv[1], 'a')";
    for (int flag : {0x01, 0x20, 0x40}) {
        std::filesystem::path archive = work / "p.zip";
        std::filesystem::remove(archive);
        // The flags lie at offset 6 of a local header and at offset 8 of a central one. rfind
        // picks the last header of each kind, so dir/f.bin is changed and ok.txt is not. The
        // script reopens the archive at its end only so that the shared z.close() has an open
        // object to close; nothing is added.
        ASSERT_TRUE(runPython("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n" +
                                  patchFlag + "\nz.close()\n",
                              work.path(), {archive.string(), std::to_string(flag)}));
        EXPECT_FALSE(place.unpack(archive, error)) << flag;
        EXPECT_EQ(error, "The archive has an unsupported entry: dir/f.bin");
    }
    // Python can write these methods, so the archives are well formed and the refusal comes from
    // the method alone.
    for (const char* method : {"ZIP_BZIP2", "ZIP_LZMA"}) {
        auto archive =
            python(std::string("z.writestr('dir/f.bin', b'data' * 100, zipfile.") + method + ")");
        EXPECT_FALSE(place.unpack(archive, error)) << method;
        EXPECT_EQ(error, "The archive has an unsupported entry: dir/f.bin");
    }
}

TEST_F(ZipTest, OddButSafeNamesAndAFileWithoutAName) {
    auto archive = python(
        "z.writestr('./a//b/c.txt', b'c')\nz.writestr('com0', b'0')\nz.writestr('lpt10', b'1')\n"
        "z.writestr('./', b'')\nz.writestr('d/', b'')");
    // Empty and "." components drop out: ./a//b/c.txt becomes a/b/c.txt, and ./ stands for the
    // unpack folder itself and adds nothing. com0 and lpt10 resemble device names but are ordinary
    // ones, as the reserved numbers have a single digit from 1 up.
    ASSERT_TRUE(place.unpack(archive, error)) << error;
    EXPECT_EQ(testing::treeOf(place.out()), (std::map<std::string, std::string>{{"/a", ""},
                                                                                {"/a/b", ""},
                                                                                {"a/b/c.txt", "c"},
                                                                                {"com0", "0"},
                                                                                {"lpt10", "1"},
                                                                                {"/d", ""}}));
    // A file member whose name normalizes to nothing (a name of only "." components).
    archive =
        python("i = zipfile.ZipInfo('./.')\ni.external_attr = 0o644 << 16\nz.writestr(i, b'x')");
    // Unlike ./ above, this name does not end in a slash, so it is a file, and there is no path
    // left to write its byte to.
    EXPECT_FALSE(place.unpack(archive, error));
    EXPECT_EQ(error, "The archive has a file without a name");
}

TEST_F(ZipTest, LimitsHoldAtTheBoundAndFailOneAbove) {
    auto archive = python("z.writestr('a.bin', b'a' * 1000)\nz.writestr('b.bin', b'b' * 500)");
    // The values are the largest file, the total and the number of files. The archive meets each
    // exactly: 1000 bytes, 1000 + 500 = 1500 bytes, and 2 files.
    UnpackLimits limits{1000, 1500, 2, {}};
    EXPECT_TRUE(place.unpack(archive, error, limits)) << error;
    limits.maxFileBytes = 999;
    EXPECT_FALSE(place.unpack(archive, error, limits));
    EXPECT_EQ(error, "The archive is too large to unpack");
    // The whole struct is set anew so that the file limit is back at 1000 and only the total is
    // one too small.
    limits = UnpackLimits{1000, 1499, 2, {}};
    EXPECT_FALSE(place.unpack(archive, error, limits));
    EXPECT_EQ(error, "The archive is too large to unpack");
    // Both byte limits fit again, so only the count can fail.
    limits = UnpackLimits{1000, 1500, 1, {}};
    EXPECT_FALSE(place.unpack(archive, error, limits));
    EXPECT_EQ(error, "The archive has too many files");
}

TEST_F(ZipTest, TwentyThousandMembersAndOneMore) {
    // Fifty folders share the files, and the number in the name tells the last member: 19999 % 50
    // = 49 gives d49/f19999. The files are empty so that the byte limits play no part.
    const std::string many =
        "for i in range(int(sys.argv[2])):\n    z.writestr('d%d/f%05d' % (i % 50, i), b'')";
    std::filesystem::path archive = work / "many.zip";
    ASSERT_TRUE(runPython(
        "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n" + many + "\nz.close()\n",
        work.path(), {archive.string(), "20000"}));
    ASSERT_TRUE(place.unpack(archive, error)) << error;
    EXPECT_TRUE(std::filesystem::exists(place.out() / "d49/f19999"));
    // Mode 'w' truncates the archive of the first half, so no removal is needed here.
    ASSERT_TRUE(runPython(
        "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n" + many + "\nz.close()\n",
        work.path(), {archive.string(), "20001"}));
    EXPECT_FALSE(place.unpack(archive, error));
    EXPECT_EQ(error, "The archive has too many files");
    // The count is refused before any member is written, unlike a limit on bytes, which can fail
    // after earlier members are on disk.
    EXPECT_TRUE(std::filesystem::is_empty(place.out()));
}

TEST_F(ZipTest, FilterWritesOnlyAcceptedFiles) {
    auto archive = python(
        "z.writestr('top/', b'')\nz.writestr('top/keep.bin', b'k')\nz.writestr('top/drop.bin', "
        "b'd')\nz.writestr('other/', b'')");
    UnpackLimits limits =
        launcherUnpackLimits([](std::string_view path) { return path.ends_with("keep.bin"); });
    ASSERT_TRUE(place.unpack(archive, error, limits)) << error;
    // The folder top is there along with its accepted file, but other/ is not made although the
    // archive has an entry for it.
    EXPECT_EQ(testing::treeOf(place.out()),
              (std::map<std::string, std::string>{{"/top", ""}, {"top/keep.bin", "k"}}));
}

TEST_F(ZipTest, DamagedDataAndDirectory) {
    writeFile(work / "src/f.txt", "MARKER-" + std::string(100, 'x'));
    // Stored data appears unchanged in the archive, so the marker can be found and altered there.
    auto archive = zip({"f.txt"}, {"-0"});
    std::string bytes = readFile(archive);
    // Turns the K of the marker into k. The length stays the same, so only the checksum can reveal
    // the change.
    bytes[bytes.find("MARKER-") + 3] ^= 0x20;
    writeFile(archive, bytes);
    EXPECT_FALSE(place.unpack(archive, error));
    EXPECT_EQ(error, "The archive is damaged at f.txt");

    // Cut before the central directory: no longer a zip archive.
    writeFile(archive, bytes.substr(0, bytes.size() / 2));
    EXPECT_FALSE(place.unpack(archive, error));
    EXPECT_EQ(error, "The download is not a zip archive");
}

TEST_F(ZipTest, TheEarliestFailureWinsAndTheListKeepsTheArchiveOrder) {
    // Many members, inflated on several threads: the list still comes in the archive's order,
    // each entry with its own size and hash.
    const std::string members =
        "for i in range(300):\n"
        "    z.writestr('d%d/f%03d.txt' % (i % 7, i), ('member %d ' % i) * (i * 37 % 5000))";
    // The sizes vary widely, so members can finish out of order. Member 0 is empty, while member
    // 100 repeats its 11 characters 3700 times, which makes 40700 bytes.
    auto archive = python(members);
    std::vector<InstalledFile> written;
    UnpackLimits limits = gameUnpackLimits();
    // The limits hold only a pointer, so `written` has to outlive every unpacking that uses them.
    limits.written = &written;
    ASSERT_TRUE(place.unpack(archive, error, limits)) << error;
    ASSERT_EQ(written.size(), 300u);
    for (std::size_t i = 0; i < written.size(); ++i) {
        char name[32];
        // Has to match the Python format of the names above, because the position in the list is
        // what gets compared.
        std::snprintf(name, sizeof name, "d%zu/f%03zu.txt", i % 7, i);
        ASSERT_EQ(written[i].path, name);
        // Size and hash are compared with the bytes on disk, so an entry that was mixed up with
        // another member's would show.
        const std::string bytes = readFile(place.out() / name);
        EXPECT_EQ(written[i].size, bytes.size()) << name;
        EXPECT_EQ(written[i].sha512, sha512(bytes)) << name;
    }

    // A large damaged member first, then good ones and an unsafe name: the reading reaches the
    // unsafe name long before the damage shows, yet the damage is what one member after another
    // would have found first. Only the members before it are listed.
    writeFile(work / "src/big.bin", std::string(4 << 20, 'b') + "MARKER-" + "tail");
    auto damaged = zip({"big.bin"}, {"-0"});
    std::string bytes = readFile(damaged);
    bytes[bytes.find("MARKER-") + 2] ^= 0x20;
    // The damage has to be in place before Python appends. Appending keeps the old member's data
    // and its recorded checksum without checking them, so big.bin stays first and stays damaged.
    writeFile(work / "p.zip", bytes);
    ASSERT_TRUE(
        runPython("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'a')\n"
                  "for i in range(50):\n    z.writestr('after%02d.txt' % i, b'after')\n"
                  "z.writestr(zipfile.ZipInfo('../x'), b'x')\nz.close()\n",
                  work.path(), {(work / "p.zip").string()}));
    // The list still holds the 300 entries of the first part, and `limits` still points to it.
    written.clear();
    EXPECT_FALSE(place.unpack(work / "p.zip", error, limits));
    EXPECT_EQ(error, "The archive is damaged at big.bin");
    // big.bin is the first member, so nothing comes before it. Good members after it are not
    // listed, even if a thread had already finished them.
    EXPECT_TRUE(written.empty());
}

// Little-endian fields of a zip, read and changed in place.
std::uint64_t fieldAt(const std::string& bytes, std::size_t at, int size) {
    std::uint64_t value = 0;
    // Goes from the highest byte down: the bytes 2C 01 give 0x01 << 8 | 0x2C = 300. The cast to
    // unsigned char matters, as a signed char of 0x80 or more would fill the upper bits with ones.
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}
// Keeps the lowest `size` bytes of the value and drops the rest, so a sum that has wrapped around
// still gives the right field. The caller makes sure that the field lies inside `bytes`.
void setField(std::string& bytes, std::size_t at, int size, std::uint64_t value) {
    for (int i = 0; i < size; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

TEST_F(ZipTest, TheDirectorysSizesAndChecksumBindTheBytes) {
    // About 1 MiB of varied text: several pieces inflated, more compressed bytes than a read
    // window, and members both deflated and stored. Each case changes the member's CRC-32 or
    // sizes in its local header and the central directory alike (so that they still agree), or
    // flips one byte of its data.
    std::string text;
    // A fixed start and unsigned arithmetic, which wraps by definition, give the same text on
    // every run.
    std::uint32_t state = 12345;
    while (text.size() < (1u << 20)) {
        state = state * 1103515245u + 12345u;
        text += "word" + std::to_string(state >> 20) + ((state >> 8) % 5 == 0 ? "\n" : " ");
    }
    writeFile(work / "src/big.txt", text);
    struct Case {
        const char* name;
        bool stored;
        std::int64_t crc, packed, size;  // added to the fields
        bool flip;                       // one byte in the middle of the data
        bool unpacks;
    };
    // 4 MiB is more than the whole archive of about 1 MiB, so the claimed data ends beyond the
    // file even when stored.
    const std::int64_t pastTheEnd = 1 << 22;
    // Read into memory at once, because the next zip() call overwrites the same archive file.
    const std::string deflated = readFile(zip({"big.txt"}));
    const std::string stored = readFile(zip({"big.txt"}, {"-0"}));
    // Surplus compressed bytes do no harm as long as the uncompressed size and the checksum hold.
    // Too few of them, or any mismatch in the output, has to fail.
    for (const Case& c : {
             Case{"deflated as made", false, 0, 0, 0, false, true},
             Case{"deflated, a byte changed", false, 0, 0, 0, true, false},
             Case{"deflated, another CRC-32", false, 1, 0, 0, false, false},
             Case{"deflated, one byte more than the stream gives", false, 0, 0, 1, false, false},
             Case{"deflated, one byte less", false, 0, 0, -1, false, false},
             Case{"deflated, compressed bytes cut short", false, 0, -1000, 0, false, false},
             // Compressed bytes never needed (the central directory's) are not read.
             Case{"deflated, compressed size too large", false, 0, 16, 0, false, true},
             Case{"deflated, compressed bytes past the end", false, 0, pastTheEnd, 0, false, false},
             Case{"stored as made", true, 0, 0, 0, false, true},
             Case{"stored, a byte changed", true, 0, 0, 0, true, false},
             Case{"stored, one byte less", true, 0, 0, -1, false, false},
             Case{"stored, one byte short", true, 0, -1, 0, false, false},
             Case{"stored, stored size too large", true, 0, 16, 0, false, true},
             Case{"stored, past the end", true, 0, pastTheEnd, pastTheEnd, false, false},
         }) {
        SCOPED_TRACE(c.name);
        std::string bytes = c.stored ? stored : deflated;
        ASSERT_EQ(bytes.compare(0, 4, "PK\x03\x04"), 0);
        // With flag bit 3 set, the sizes and the checksum would follow the data and the local
        // header would not hold them, so the changes below would miss their aim.
        ASSERT_EQ(fieldAt(bytes, 6, 2) & 8, 0u) << "sizes in the local header";
        // Method 0 is stored and 8 is deflated; this makes sure zip really used the one the case
        // is about.
        ASSERT_EQ(fieldAt(bytes, 8, 2), c.stored ? 0u : 8u);
        // There is one member, so the last central header is its only one.
        const std::size_t central = bytes.rfind("PK\x01\x02");
        ASSERT_NE(central, std::string::npos);
        // The fixed part of a local header has 30 bytes, followed by the name and the extra field,
        // whose lengths stand at offsets 26 and 28.
        const std::size_t data = 30 + fieldAt(bytes, 26, 2) + fieldAt(bytes, 28, 2);
        if (c.flip) bytes[data + fieldAt(bytes, 18, 4) / 2] ^= 0x01;
        // Checksum, compressed size and uncompressed size follow one another, 4 bytes each, in
        // both headers: from offset 14 in the local one and from 16 in the central one. The same
        // steps 0, 4 and 8 therefore serve both.
        for (auto [field, delta] : {std::pair{0, c.crc}, {4, c.packed}, {8, c.size}}) {
            // A negative delta wraps in unsigned arithmetic and still subtracts: adding -1 to 500
            // gives 499.
            const std::uint64_t value = fieldAt(bytes, 14 + field, 4) + delta;
            setField(bytes, 14 + field, 4, value);
            setField(bytes, central + 16 + field, 4, value);
        }
        writeFile(work / "changed.zip", bytes);
        const bool unpacked = place.unpack(work / "changed.zip", error);
        EXPECT_EQ(unpacked, c.unpacks) << error;
        if (c.unpacks) {
            EXPECT_EQ(readFile(place.out() / "big.txt"), text);
        } else {
            EXPECT_EQ(error, "The archive is damaged at big.txt");
        }
    }
}

// Builds a zip whose central directory has `count` members that all point at one local header
// and its deflated data: the overlapping-member bomb. Each member claims `size` bytes.
std::string overlappingZip(int count, std::size_t size) {
    std::string data(size, 'z');
    z_stream z{};
    // Negative window bits ask for raw deflate data without a zlib header or trailer, which is the
    // form zip members have.
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // The buffer has room for the worst case, so the single deflate call with Z_FINISH can
    // complete the stream.
    std::string packed(deflateBound(&z, size), '\0');
    z.next_in = reinterpret_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(size);
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = static_cast<uInt>(packed.size());
    deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    // A zip records the checksum of the uncompressed bytes, so it is taken from `data` and not
    // from `packed`.
    auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(size)));
    // Appends the lowest `bytes` bytes of the value, lowest first: 20 in 2 bytes becomes 14 00.
    auto le = [](std::string& out, std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    std::string out = "PK\x03\x04";
    // The one local header: version 2.0, no flags, method 8, no time or date, then checksum, both
    // sizes, a name of 5 characters and no extra field.
    le(out, 20, 2), le(out, 0, 2), le(out, 8, 2), le(out, 0, 4), le(out, crc, 4);
    le(out, packed.size(), 4), le(out, size, 4), le(out, 5, 2), le(out, 0, 2);
    out += "m0000" + packed;
    // Where the central directory starts; the end record needs this offset.
    std::size_t directory = out.size();
    for (int i = 0; i < count; ++i) {
        char name[16];
        // Each name must have exactly the 5 characters its header declares, so `count` may be at
        // most 10000 (m0000 to m9999).
        std::snprintf(name, sizeof name, "m%04d", i);
        out += "PK\x01\x02";
        le(out, 20, 2), le(out, 20, 2), le(out, 0, 2), le(out, 8, 2), le(out, 0, 4);
        le(out, crc, 4), le(out, packed.size(), 4), le(out, size, 4), le(out, 5, 2);
        // The last field is the offset of the local header. It is 0 for every member, which makes
        // them all share the same data.
        le(out, 0, 2), le(out, 0, 2), le(out, 0, 2), le(out, 0, 2), le(out, 0, 4), le(out, 0, 4);
        out += name;
    }
    // Taken before the end record is appended, as that record does not count as part of the
    // directory.
    std::size_t directorySize = out.size() - directory;
    out += "PK\x05\x06";
    // Two disk numbers, then the member count twice (on this disk and in all), the directory's
    // size and offset, and an empty comment.
    le(out, 0, 2), le(out, 0, 2), le(out, count, 2), le(out, count, 2);
    le(out, directorySize, 4), le(out, directory, 4), le(out, 0, 2);
    return out;
}

TEST_F(ZipTest, OverlappingMembersCountAgainstTheTotal) {
    // 50 members of 1 MiB each from about 1 KiB of deflated data.
    writeFile(work / "bomb.zip", overlappingZip(50, 1 << 20));
    // A single member fits the file limit exactly and 50 files are within 100, so only the total
    // of 10 MiB can stop the unpacking.
    UnpackLimits limits{1 << 20, 10u << 20, 100, {}};
    EXPECT_FALSE(place.unpack(work / "bomb.zip", error, limits));
    EXPECT_EQ(error, "The archive is too large to unpack");
    // Ten members of 1 MiB reach the total exactly and are written; the eleventh would exceed it.
    // Output is what counts, not the small archive.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(place.out()),
                            std::filesystem::directory_iterator()),
              10);
    // Within the limits every member is read in full and checked.
    limits.maxTotalBytes = 50u << 20;
    EXPECT_TRUE(place.unpack(work / "bomb.zip", error, limits)) << error;
    // The last member has its full size under its own name from the directory, although the shared
    // local header says m0000.
    EXPECT_EQ(std::filesystem::file_size(place.out() / "m0049"), 1u << 20);
}

}  // namespace
}  // namespace launcher
