// tar.gz archives made by GNU tar, bsdtar and Python's tarfile, and hand-built tar and gzip bytes
// for the damaged and unusual cases no tool makes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <string>

#include "archive_test_support.h"

namespace launcher {
namespace {

using testing::gzipBytes;
using testing::readFile;
using testing::runPython;
using testing::runTool;
using testing::tarEnd;
using testing::tarHeader;
using testing::tarMember;
using testing::TempDir;
using testing::writeFile;

// Runs the tar.gz unpacker on two kinds of archive. `tar` lets a real program pack members of
// work/src, and `write` stores bytes that a test put together itself; either path then goes to
// `place.unpack`, which fills `place.out()` or sets `error`. Both helpers reuse one file name, so
// a new archive replaces the previous one from the same helper. Each test gets its own fixture
// object and so starts with an empty source tree.
class TarGzTest : public ::testing::Test {
protected:
    // Archives `members` of `src` with the given tool and options.
    std::filesystem::path tar(std::vector<std::string> options, std::vector<std::string> members,
                              const std::string& program = "tar") {
        std::filesystem::path archive = work / "a.tar.gz";
        // Removes the archive of an earlier call, so that a tool that fails cannot leave the old
        // one to be tested again. A missing file is no error here.
        std::filesystem::remove(archive);
        // The archive path must directly follow -czf, as f takes the next argument. Options come
        // after it and the members last.
        std::vector<std::string> args{program, "-czf", archive.string()};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), members.begin(), members.end());
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns one. After a failure the path is still returned, and
        // the unpacking then fails as well.
        EXPECT_TRUE(runTool(args, work / "src"));
        return archive;
    }
    // Writes `tarBytes` gzipped (or the raw `bytes` when `raw`) to a .tgz file.
    std::filesystem::path write(const std::string& bytes, bool raw = false) {
        // The .tgz ending matters, because the unpacker is chosen by name. `raw` serves the tests
        // that damage the gzip layer itself.
        std::filesystem::path archive = work / "h.tgz";
        writeFile(archive, raw ? bytes : gzipBytes(bytes));
        return archive;
    }
    void makeTree() {
        // Two parts of 150 bytes make ./build/.../deep.txt 318 bytes long. That is more than the
        // 100-byte name field and more than ustar's prefix and name together, so each format has
        // to use its own extension for long names.
        std::string longPart(150, 'l');
        // 700003 bytes are 1367 full blocks of 512 and 99 bytes more, so the last block is padded.
        // The "end" shows whether the file is cut at the right byte.
        writeFile(work / "src/build/game.bin", std::string(700000, 'g') + "end");
        writeFile(work / "src/build" / longPart / longPart / "deep.txt", "deep");
        writeFile(work / "src/build/data/empty.txt", "");
        writeFile(work / "src/build/data/n\xC3\xA4me.txt", "umlaut");
        // No file lies in this folder, so it can reach the output only through its own folder
        // member.
        std::filesystem::create_directories(work / "src/build/emptydir");
        std::filesystem::permissions(work / "src/build/game.bin",
                                     std::filesystem::perms::owner_exec,
                                     std::filesystem::perm_options::add);
    }

    TempDir work;
    testing::UnpackPlace place;
    std::string error;
};

TEST_F(TarGzTest, UnpacksWhatTheToolsMade) {
    makeTree();
    struct Tool {
        const char* program;
        std::vector<std::string> options;
    };
    // The formats store long names differently: oldgnu and gnutar use "L" headers, posix and pax
    // use extended "x" headers.
    for (const Tool& tool :
         {Tool{"tar", {}}, Tool{"tar", {"--format=posix"}}, Tool{"tar", {"--format=oldgnu"}},
          Tool{"bsdtar", {"--format", "pax"}}, Tool{"bsdtar", {"--format", "gnutar"}}}) {
        // `back()` on an empty vector is undefined, hence the check for the run without options.
        // The label is the format part, such as "bsdtar pax".
        SCOPED_TRACE(std::string(tool.program) + " " +
                     (tool.options.empty() ? "" : tool.options.back()));
        // Packing "." gives member names that start with "./", which must disappear for the two
        // trees to match.
        auto archive = tar(tool.options, {"."}, tool.program);
        ASSERT_TRUE(place.unpack(archive, error)) << error;
        EXPECT_EQ(testing::treeOf(place.out()), testing::treeOf(work / "src"));
        auto perms = std::filesystem::status(place.out() / "build/game.bin").permissions();
        EXPECT_NE(perms & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
    }
}

TEST_F(TarGzTest, RaisedCancelFlagStopsTheUnpacking) {
    makeTree();
    auto archive = tar({}, {"."});
    testing::expectCancelStopsTheUnpacking(place, archive);
}

TEST_F(TarGzTest, UsesTheUstarPrefix) {
    // The whole name has 190 bytes, too many for the name field alone. It can be split only at the
    // first slash: 90 bytes go to the prefix (limit 155) and the other 99, "ppp.../file.txt", to
    // the name (limit 100).
    std::string part(90, 'p');
    writeFile(work / "src" / part / part / "file.txt", "prefixed");
    // The file is the only member, so its parent folders have to be made from its path.
    auto archive = tar({"--format=ustar"}, {part + "/" + part + "/file.txt"});
    ASSERT_TRUE(place.unpack(archive, error)) << error;
    EXPECT_EQ(readFile(place.out() / part / part / "file.txt"), "prefixed");
}

TEST_F(TarGzTest, RefusesLinksAndSpecialFiles) {
    writeFile(work / "src/file", "f");
    std::filesystem::create_symlink("../../outside", work / "src/symlink");
    // `file` is packed before `hardlink` below, so the tool has already stored the content and
    // writes the second name as a link to it.
    std::filesystem::create_hard_link(work / "src/file", work / "src/hardlink");
    ASSERT_EQ(::mkfifo((work / "src/fifo").c_str(), 0644), 0);
    std::vector<std::string> special{"symlink", "hardlink", "fifo"};
    // Making device nodes normally needs root. Where the call fails the device is left out of the
    // list, and the test still covers the links and the fifo.
    if (::mknod((work / "src/chardev").c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0) {
        special.push_back("chardev");
    }
    if (::mknod((work / "src/blockdev").c_str(), S_IFBLK | 0644, makedev(7, 0)) == 0) {
        special.push_back("blockdev");
    }
    for (const std::string& name : special) {
        for (const char* program : {"tar", "bsdtar"}) {
            auto archive = tar({}, {"file", name}, program);
            EXPECT_FALSE(place.unpack(archive, error)) << name;
            EXPECT_EQ(error, "The archive has a link or special file: " + name) << program;
        }
    }
    // A symbolic link with a long target: GNU tar puts the target in a "K" header first.
    std::filesystem::create_symlink(std::string(200, 't'), work / "src/longlink");
    EXPECT_FALSE(place.unpack(tar({}, {"longlink"}), error));
    // The "K" header comes before the link's own header and is refused first, so the message has
    // the name of that helper header instead of "longlink".
    EXPECT_EQ(error, "The archive has a link or special file: ././@LongLink");
}

TEST_F(TarGzTest, RefusesUnsafeNames) {
    for (std::string name : {"../x", "a/../../x", "/etc/x", "C:x", "a\\b", "con", "Con.txt",
                             "lpt1.log", "a./b", "a /b", "a|b", "../../../../tmp/bw-escape"}) {
        std::filesystem::path archive = work / "p.tgz";
        // tarfile writes these names as given, while GNU tar strips a leading "/" or "../" when it
        // packs. The name is passed as an argument, not pasted into the script, so the backslash
        // needs no second escaping. The harmless ok.txt comes first, so the refusal happens in the
        // middle of an archive.
        ASSERT_TRUE(runPython(
            "import sys, tarfile, io\nt = tarfile.open(sys.argv[1], 'w:gz', "
            "format=tarfile.GNU_FORMAT)\n"
            "for n in ('ok.txt', sys.argv[2]):\n"
            "    i = tarfile.TarInfo(n)\n    i.size = 1\n    t.addfile(i, io.BytesIO(b'x'))\n"
            "t.close()\n",
            work.path(), {archive.string(), name}));
        EXPECT_FALSE(place.unpack(archive, error)) << name;
        EXPECT_EQ(error, "The archive has an unsafe path: " + name);
    }
    // A folder member is checked the same way.
    EXPECT_FALSE(place.unpack(write(tarMember("../up/", '5', "") + tarEnd()), error));
    // The message shows the name as the archive has it, with the trailing slash, not a normalized
    // form.
    EXPECT_EQ(error, "The archive has an unsafe path: ../up/");
}

TEST_F(TarGzTest, RefusesMembersDifferingOnlyInCase) {
    writeFile(work / "src/dir/A.txt", "upper");
    writeFile(work / "src/dir/a.txt", "lower");
    EXPECT_FALSE(place.unpack(tar({}, {"dir/A.txt", "dir/a.txt"}), error));
    EXPECT_EQ(error, "The archive has dir/a.txt twice");
    // The refusal stops at the second member. What was unpacked before it stays in the folder and
    // must not have been overwritten.
    EXPECT_EQ(readFile(place.out() / "dir/A.txt"), "upper");
    // The same name twice (GNU tar would store the second as a hard link).
    EXPECT_FALSE(place.unpack(
        write(tarMember("dir/A.txt", '0', "1") + tarMember("dir/A.txt", '0', "2") + tarEnd()),
        error));
    EXPECT_EQ(error, "The archive has dir/A.txt twice");
}

TEST_F(TarGzTest, LimitsHoldAtTheBoundAndFailOneAbove) {
    // The members of 1000 and 500 bytes meet the three bounds exactly: 1000 for one file, 1500 for
    // the total and 2 entries. Each later call lowers just one bound by one, so the failure can be
    // traced to that bound.
    std::string tarBytes = tarMember("a.bin", '0', std::string(1000, 'a')) +
                           tarMember("b.bin", '0', std::string(500, 'b')) + tarEnd();
    auto archive = write(tarBytes);
    EXPECT_TRUE(place.unpack(archive, error, UnpackLimits{1000, 1500, 2, {}})) << error;
    EXPECT_FALSE(place.unpack(archive, error, UnpackLimits{999, 1500, 2, {}}));
    EXPECT_EQ(error, "The archive is too large to unpack");
    EXPECT_FALSE(place.unpack(archive, error, UnpackLimits{1000, 1499, 2, {}}));
    EXPECT_EQ(error, "The archive is too large to unpack");
    EXPECT_FALSE(place.unpack(archive, error, UnpackLimits{1000, 1500, 1, {}}));
    EXPECT_EQ(error, "The archive has too many files");
}

TEST_F(TarGzTest, TwentyThousandMembersAndOneMore) {
    // Built here rather than by a tool: the same headers GNU tar writes for empty files.
    std::string tarBytes;
    // With size 0 a member is only its 512-byte header. There are no folder members, so the count
    // is exactly the number of calls; the folders d0 to d49 come from the paths. For 19999 the
    // remainder is 49, which gives d49/f19999.
    auto add = [&tarBytes](int i) {
        tarBytes += tarHeader("d" + std::to_string(i % 50) + "/f" + std::to_string(i), '0', 0);
    };
    for (int i = 0; i < 20000; ++i)
        add(i);
    ASSERT_TRUE(place.unpack(write(tarBytes + tarEnd()), error)) << error;
    EXPECT_TRUE(std::filesystem::exists(place.out() / "d49/f19999"));
    // `tarBytes` never holds the end blocks; they are added in each call. Otherwise this member
    // would come after the end of the archive and be ignored.
    add(20000);
    // Headers count whether or not their files are written; writing none keeps this quick.
    UnpackLimits limits = gameUnpackLimits();
    limits.filter = [](std::string_view) { return false; };
    EXPECT_FALSE(place.unpack(write(tarBytes + tarEnd()), error, limits));
    EXPECT_EQ(error, "The archive has too many files");
}

TEST_F(TarGzTest, DamagedOrCutShortGzip) {
    writeFile(work / "src/f.txt", std::string(200000, 'f'));
    std::string good = readFile(tar({}, {"f.txt"}));
    struct Case {
        std::string bytes;
        const char* error;
    };
    // A gzip file ends with 8 bytes: the CRC-32 of the data, then its length, 4 bytes each. Size
    // minus 8 is the first byte of the CRC, and size minus 2 lies within the length, so each copy
    // breaks one of the two checks.
    std::string badCrc = good;
    badCrc[badCrc.size() - 8] ^= 1;
    std::string badSize = good;
    badSize[badSize.size() - 2] ^= 1;
    std::string reserved = good;
    // Byte 3 holds the header flags, and 0x20 is one of the bits that must be zero.
    reserved[3] = 0x20;
    // 17 bytes are one less than the 10-byte header and 8-byte trailer need, so that case counts
    // as no gzip at all rather than as cut short. In the run of zeros the deflate data begins with
    // a stored block whose length and its complement are both 0, which do not match. The byte 0x07
    // sets the final bit and block type 3. Literals with zero bytes inside need their explicit
    // length.
    const Case cases[] = {
        {good.substr(0, good.size() - 8), "The archive is cut short"},
        {good.substr(0, good.size() - 3), "The archive is cut short"},
        {good.substr(0, good.size() / 2), "The archive is cut short"},
        {badCrc, "The archive is damaged (checksum)"},
        {badSize, "The archive is damaged (checksum)"},
        {reserved, "The download is not a .tar.gz"},
        {good.substr(0, 17), "The download is not a .tar.gz"},
        {"\x1F\x8B\x08" + std::string(20, '\0'), "The archive is damaged (deflate)"},
        // A deflate block of the reserved type 3.
        {std::string("\x1F\x8B\x08\0\0\0\0\0\0\x03\x07", 11) + std::string(10, '\0'),
         "The archive is damaged (deflate)"},
        // FNAME without its terminating zero.
        {std::string("\x1F\x8B\x08\x08\0\0\0\0\0\x03", 10) + std::string(20, 'n'),
         "The archive is damaged"},
    };
    for (const Case& c : cases) {
        // `raw` is true because the bytes are already gzip; packing them again would hide the
        // damage inside a sound file.
        EXPECT_FALSE(place.unpack(write(c.bytes, true), error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
    // Bytes after the trailer (here a second gzip member) are ignored.
    EXPECT_TRUE(place.unpack(write(good + gzipBytes("junk"), true), error)) << error;
}

TEST_F(TarGzTest, ReadsEveryGzipHeaderField) {
    std::string gz = gzipBytes(tarMember("f.txt", '0', "fields") + tarEnd());
    // FEXTRA, FNAME, FCOMMENT and FHCRC put in front of the same deflate data.
    std::string header("\x1F\x8B\x08\x1E\0\0\0\0\0\x03", 10);
    // The flags 0x1E are 2 + 4 + 8 + 16 and announce all four fields, which must follow in this
    // order. FEXTRA starts with its length, low byte first: 4, then "abcd". The name and the
    // comment end at a zero byte, added as a char because a zero inside a literal would end it.
    // "hc" fills the two bytes of FHCRC.
    header += std::string("\x04\0abcd", 6) + "name.tar" + '\0' + "comment" + '\0' + "hc";
    // Drops the plain 10-byte header and keeps the deflate data and trailer. This relies on
    // `gzipBytes` writing no optional fields.
    EXPECT_TRUE(place.unpack(write(header + gz.substr(10), true), error)) << error;
    EXPECT_EQ(readFile(place.out() / "f.txt"), "fields");
}

TEST_F(TarGzTest, MissingEndBlock) {
    writeFile(work / "src/f.txt", "f");
    std::string tarBytes = gzipBytes("");
    ASSERT_TRUE(runTool({"tar", "-cf", (work / "a.tar").string(), "f.txt"}, work / "src"));
    // The one-byte file takes a 512-byte header and one padded 512-byte block, so cutting at 1024
    // removes exactly the end blocks and leaves the member whole.
    tarBytes = readFile(work / "a.tar").substr(0, 1024);
    EXPECT_FALSE(place.unpack(write(tarBytes), error));
    EXPECT_EQ(error, "The archive is cut short (tar)");
    // Cut in the middle of member data or of a header.
    EXPECT_FALSE(
        place.unpack(write(tarMember("g", '0', std::string(2000, 'g')).substr(0, 1000)), error));
    EXPECT_EQ(error, "The archive is cut short (tar)");
    // The 300 zero bytes are less than a block, so they do not count as the end of the archive.
    EXPECT_FALSE(place.unpack(write(tarMember("g", '0', "g") + std::string(300, '\0')), error));
    EXPECT_EQ(error, "The archive is cut short (tar)");
    // One zero block is enough, and what follows it is ignored.
    EXPECT_TRUE(
        place.unpack(write(tarMember("g", '0', "g") + std::string(512, '\0') + "junk"), error))
        << error;
}

TEST_F(TarGzTest, HandBuiltHeaders) {
    std::string badChecksum = tarMember("f", '0', "x");
    // Changes the name after the checksum was computed, so the header no longer adds up to the
    // stored sum.
    badChecksum[0] = 'g';
    // A pax record starts with its own full length: 8 bytes for "29 path=", 20 for the name and 1
    // for the newline make 29.
    std::string longPax = "29 path=" + std::string(20, 'p') + "\n";
    struct Case {
        std::string tarBytes;
        const char* error;
    };
    // The size and linkpath records are well formed (3 + 9 + 1 = 13 bytes for the first) but
    // refused as unsupported. The four path records after them have a broken length: no space
    // after it, too short, beyond the data, and not a number. 65537 is one byte more than 64 KiB.
    // The last case shows that a pax path also replaces the name in an error message.
    const Case cases[] = {
        {badChecksum + tarEnd(), "The archive is damaged (bad tar header)"},
        // A base-256 size.
        {tarHeader("f", '0', 0, std::string("\x80\0\0\0\0\0\0\0\0\0\0\x01", 12)) + tarEnd(),
         "The archive is damaged (bad tar header)"},
        // An all-space size.
        {tarHeader("f", '0', 0, std::string(12, ' ')) + tarEnd(),
         "The archive is damaged (bad tar header)"},
        {tarMember("p", 'x', "13 size=1000\n") + tarMember("f", '0', "x") + tarEnd(),
         "The archive has an unsupported entry"},
        {tarMember("p", 'x', "16 linkpath=abc\n") + tarMember("f", '0', "x") + tarEnd(),
         "The archive has an unsupported entry"},
        {tarMember("p", 'x', "13path=abc\n") + tarEnd(), "The archive is damaged (pax header)"},
        {tarMember("p", 'x', "2 path=abc\n") + tarEnd(), "The archive is damaged (pax header)"},
        {tarMember("p", 'x', "99 path=abc\n") + tarEnd(), "The archive is damaged (pax header)"},
        {tarMember("p", 'x', "x1 path=abc\n") + tarEnd(), "The archive is damaged (pax header)"},
        {tarMember("L", 'L', std::string(65537, 'n')) + tarEnd(),
         "The archive is damaged (long header)"},
        {tarMember("L", 'L', std::string(1, '\0')) + tarEnd(),
         "The archive is damaged (long name)"},
        {tarMember("s", 'S', "") + tarEnd(), "The archive has a link or special file: s"},
        {tarMember("", '0', "x") + tarEnd(), "The archive has a file without a name"},
        {tarMember("p", 'x', longPax) + tarMember("short", '2', "") + tarEnd(),
         "The archive has a link or special file: pppppppppppppppppppp"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(place.unpack(write(c.tarBytes), error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(TarGzTest, PaxAndLongNamesReplaceTheNextName) {
    std::string name(300, 'n');
    // Splits the name into components of 150 and 149 bytes, as one of 300 would be refused as
    // unsafe.
    name[150] = '/';
    std::string record = " path=" + name + "\n";
    // The length counts its own digits: the record has 6 + 300 + 1 = 307 bytes, and 3 digits make
    // it 310. The assertion below fails if the name is ever changed so that the number needs more
    // or fewer digits.
    std::string pax = std::to_string(record.size() + 3) + record;  // 3 digits of length
    ASSERT_EQ(pax.size(), record.size() + 3);
    std::string tarBytes = tarMember("g", 'g', "19 comment=global\n") +
                           tarMember("PaxHeader/x", 'x', "13 mtime=1.5\n11 novalue\n" + pax) +
                           tarMember("short", '0', "from pax") +
                           tarMember("././@LongLink", 'L', "long/" + std::string(120, 'l') + '\0') +
                           tarMember("short2", '0', "from L") + tarMember("plain", '0', "p") +
                           tarEnd();
    ASSERT_TRUE(place.unpack(write(tarBytes), error)) << error;
    EXPECT_EQ(readFile(place.out() / name), "from pax");
    EXPECT_EQ(readFile(place.out() / "long" / std::string(120, 'l')), "from L");
    // A long name holds for one member only, so the member after "short2" must keep the name from
    // its own header.
    EXPECT_EQ(readFile(place.out() / "plain"), "p");
    EXPECT_FALSE(std::filesystem::exists(place.out() / "short"));
}

TEST_F(TarGzTest, FilterAndTheInflationCap) {
    std::string tarBytes = tarMember("top/", '5', "") + tarMember("top/keep.bin", '0', "k") +
                           tarMember("top/drop.bin", '0', std::string(3 << 20, 'd')) + tarEnd();
    auto archive = write(tarBytes);
    UnpackLimits limits =
        launcherUnpackLimits([](std::string_view path) { return path.ends_with("keep.bin"); });
    ASSERT_TRUE(place.unpack(archive, error, limits)) << error;
    // The filter does not match the folder's own name, but `top` is needed as the parent of
    // keep.bin. drop.bin must be absent.
    EXPECT_EQ(testing::treeOf(place.out()),
              (std::map<std::string, std::string>{{"/top", ""}, {"top/keep.bin", "k"}}));
    // Skipped data still counts towards the inflation cap: total + entries x 1536 + 1 MiB.
    limits.maxTotalBytes = 1 << 20;
    // The cap is now 1048576 + 10 x 1536 + 1048576 = 2112512 bytes. The 3 MiB of drop.bin
    // (3145728) exceed it although the filter skips that file; the one byte of keep.bin alone
    // would be far below the total.
    limits.maxEntries = 10;
    EXPECT_FALSE(place.unpack(archive, error, limits));
    EXPECT_EQ(error, "The archive is too large to unpack");
}

}  // namespace
}  // namespace launcher
