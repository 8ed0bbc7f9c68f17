// The Windows file layer: UTF-16 names at the edges, handles that started programs do not inherit,
// owner-only files for secrets, and owner-only access lists on every file the launcher writes.
#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>
#include <io.h>
#include <sddl.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/log.h"
#include "base/record_file.h"
#include "platform/file_system.h"
#include "platform/unpack_files.h"
#include "support/temp_dir.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

struct NamePair {
    std::string utf8;
    std::wstring utf16;
};

// Names with Latin letters outside ASCII, CJK characters and a character outside the Basic
// Multilingual Plane (a surrogate pair in UTF-16).
const std::vector<NamePair> kNames = {
    {"caf\xc3\xa9.txt", L"caf\u00e9.txt"},
    {"\xe6\x97\xa5\xe6\x9c\xac.dat", L"\u65e5\u672c.dat"},
    {"\xf0\x9f\xa7\xb1 brick", L"\U0001F9F1 brick"},
    {"Spieler \xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\xa7\xb1.dat",
     L"Spieler \u00e9 \u65e5\u672c \U0001F9F1.dat"},
};

TEST(WindowsPaths, Utf8AndUtf16RoundTrip) {
    for (const NamePair& name : kNames) {
        SCOPED_TRACE(name.utf8);
        EXPECT_EQ(toPath(name.utf8).wstring(), name.utf16);
        EXPECT_EQ(toUtf8(fs::path(name.utf16)), name.utf8);
        EXPECT_EQ(toUtf8(toPath("C:\\Users\\" + name.utf8) / toPath(name.utf8)),
                  "C:\\Users\\" + name.utf8 + "\\" + name.utf8);
    }
}

TEST(WindowsPaths, AtomicWriteAndLimitedReadUseTheWideName) {
    TempDir dir;
    for (const NamePair& name : kNames) {
        SCOPED_TRACE(name.utf8);
        fs::path path = dir.path() / toPath(name.utf8) / toPath(name.utf8);
        std::string error;
        ASSERT_TRUE(writeFileAtomically(path, "bytes of " + name.utf8, error)) << error;
        // The file on disk carries exactly the UTF-16 name.
        fs::path wide = dir.path() / name.utf16 / name.utf16;
        EXPECT_TRUE(fs::is_regular_file(wide));
        EXPECT_EQ(readFile(wide), "bytes of " + name.utf8);
        std::string out;
        ASSERT_TRUE(readFileLimited(path, 9, out, error)) << error;
        EXPECT_EQ(out, "bytes of ");
        ASSERT_TRUE(readFileLimited(wide, 1000, out, error)) << error;
        EXPECT_EQ(out, "bytes of " + name.utf8);
        fs::path temporary = path;
        temporary += ".tmp";
        EXPECT_FALSE(fs::exists(temporary));
    }
    // Each name made one folder holding one file of the same name.
    std::vector<std::wstring> listed;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
        listed.push_back(entry.path().filename().wstring());
    }
    EXPECT_EQ(listed.size(), kNames.size());
    for (const NamePair& name : kNames) {
        EXPECT_NE(std::find(listed.begin(), listed.end(), name.utf16), listed.end());
    }
}

TEST(WindowsFiles, OpenedFilesAreNotInherited) {
    TempDir dir;
    for (const char* mode : {"wb", "rb", "ab"}) {
        SCOPED_TRACE(mode);
        std::FILE* file = platform::openFile(dir.path() / toPath("\xc3\xa9.bin"), mode);
        ASSERT_NE(file, nullptr);
        auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
        DWORD flags = 0;
        ASSERT_TRUE(::GetHandleInformation(handle, &flags));
        EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u);
        if (mode[0] != 'r') {
            EXPECT_TRUE(platform::commitFile(file));
        }
        std::fclose(file);
    }
    EXPECT_EQ(platform::openFile(dir / "missing.bin", "rb"), nullptr);
}

// The SID this process runs as.
std::vector<std::uint8_t> processUserSid() {
    HANDLE token = nullptr;
    EXPECT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token));
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<std::uint8_t> info(size);
    EXPECT_TRUE(::GetTokenInformation(token, TokenUser, info.data(), size, &size));
    ::CloseHandle(token);
    PSID sid = reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid;
    auto* bytes = static_cast<std::uint8_t*>(sid);
    return std::vector<std::uint8_t>(bytes, bytes + ::GetLengthSid(sid));
}

// A SID as text ("S-1-5-18"), so that a failure names the accounts.
std::string sidText(const void* sid) {
    wchar_t* text = nullptr;
    if (!::ConvertSidToStringSidW(const_cast<void*>(sid), &text)) return "(no SID)";
    std::string narrow = toUtf8(fs::path(text));
    ::LocalFree(text);
    return narrow;
}

TEST(WindowsFiles, OwnerOnlyFileHasOneAceForTheUserAndIsNeverReplaced) {
    TempDir dir;
    fs::path path = dir.path() / toPath("identity \xe6\x97\xa5.key");
    ASSERT_TRUE(platform::writeOwnerOnlyFile(path, std::string("secret\0bytes", 12)));
    EXPECT_EQ(readFile(path), std::string("secret\0bytes", 12));
    EXPECT_FALSE(platform::writeOwnerOnlyFile(path, "other"));
    EXPECT_EQ(readFile(path), std::string("secret\0bytes", 12));

    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                      nullptr, nullptr, &dacl, nullptr, &descriptor),
              ERROR_SUCCESS);
    ASSERT_NE(dacl, nullptr);
    // Windows keeps the one ACE given; Wine derives the list from the Unix mode and adds
    // LocalSystem. Either way nobody but the user (and the system itself) may open the file.
    std::vector<std::uint8_t> user = processUserSid();
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID system = nullptr;
    ASSERT_TRUE(::AllocateAndInitializeSid(&ntAuthority, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0,
                                           0, 0, 0, &system));
    bool userAllowed = false;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        ASSERT_TRUE(::GetAce(dacl, i, &ace));
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        ASSERT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        PSID sid = &allowed->SidStart;
        if (::EqualSid(sid, user.data())) {
            userAllowed = (allowed->Mask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS;
        } else {
            EXPECT_TRUE(::EqualSid(sid, system)) << "ACE " << i << " is for another account";
        }
    }
    EXPECT_TRUE(userAllowed);
    ::FreeSid(system);
    ::LocalFree(descriptor);

    // A folder that does not exist is a failure, not a crash or a created folder.
    EXPECT_FALSE(platform::writeOwnerOnlyFile(dir / "no" / "such.key", "x"));
    EXPECT_FALSE(fs::exists(dir / "no"));
}

// A file's or folder's access list as the system reports it: whether it is protected from the
// folders above, and the SIDs its access-allowed ACEs name (each once).
struct AccessList {
    bool read = false;
    bool isProtected = false;
    std::vector<std::string> granted;
};

AccessList accessListOf(const fs::path& path) {
    AccessList list;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
        return list;
    }
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    list.read = dacl != nullptr && ::GetSecurityDescriptorControl(descriptor, &control, &revision);
    list.isProtected = (control & SE_DACL_PROTECTED) != 0;
    for (DWORD i = 0; list.read && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(dacl, i, &ace)) list.read = false;
        if (!list.read || static_cast<ACE_HEADER*>(ace)->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            continue;
        }
        const std::string sid = sidText(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart);
        if (std::find(list.granted.begin(), list.granted.end(), sid) == list.granted.end()) {
            list.granted.push_back(sid);
        }
    }
    ::LocalFree(descriptor);
    return list;
}

// Writes the bytes through openFile with a stdio mode. False when anything failed.
bool writeThrough(const fs::path& path, const char* mode, std::string_view bytes) {
    std::FILE* file = platform::openFile(path, mode);
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

bool underWine() {
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Every road by which the launcher writes a file gives it a list that lets this user alone in:
// its own protected list where the launcher sets one, else (files and folders made inside the
// private data folder by other means, such as unpacking) the list the folder passes on. Files
// that were there before, with the folder's usual list, are given the owner-only one when
// written again.
//
// Wine makes every list it reports from the Unix mode: never protected, always with the system
// account first, and new files take no ACEs from their folder. Under Wine the test checks that
// each list the launcher sets grants the user and the system account only, and says what it
// could not check.
TEST(WindowsFiles, EveryFileTheLauncherWritesIsOwnerOnly) {
    TempDir dir;
    const fs::path data = dir / "data";
    ASSERT_EQ(platform::makePrivateFolder(data, true), platform::PrivateFolder::made);
    EXPECT_EQ(platform::makePrivateFolder(data, true), platform::PrivateFolder::kept);
    // A folder made the usual way lets others in (the administrators and the system on Windows,
    // everyone through the Unix mode under Wine): left alone unless it is the launcher's to
    // change, and then made private.
    const fs::path opened = dir / "opened";
    fs::create_directories(opened);
    EXPECT_EQ(platform::makePrivateFolder(opened, false), platform::PrivateFolder::notOwned);
    EXPECT_EQ(platform::makePrivateFolder(opened, true), platform::PrivateFolder::tightened);
    EXPECT_EQ(platform::makePrivateFolder(opened, true), platform::PrivateFolder::kept);

    // Files in the temporary folder, not the private one: their list is the launcher's own.
    writeFile(dir / "old.bin", "made without a list");
    writeFile(dir / "old.log", "an older run\n");
    writeFile(dir / "launcher_log.txt", "the previous run\n");
    struct Case {
        const char* road;
        fs::path path;
        std::function<bool(const fs::path&)> write;
        bool ownList;  // the launcher set a protected list; else the folder's is inherited
    };
    const std::vector<Case> cases = {
        {"openFile wb, a new file", dir / "new.bin",
         [](const fs::path& p) { return writeThrough(p, "wb", "bytes"); }, true},
        {"openFile ab, a new file", dir / "new.log",
         [](const fs::path& p) { return writeThrough(p, "ab", "line\n"); }, true},
        {"openFile wb over an existing file", dir / "old.bin",
         [](const fs::path& p) { return writeThrough(p, "wb", "bytes"); }, true},
        {"openFile ab over an existing file", dir / "old.log",
         [](const fs::path& p) { return writeThrough(p, "ab", "line\n"); }, true},
        {"writeFileAtomically", dir / "versions" / "1.0" / "entry.json",
         [](const fs::path& p) {
             std::string error;
             return writeFileAtomically(p, "{}", error);
         },
         true},
        {"a record file", dir / "launcher_profiles.dat",
         [](const fs::path& p) {
             std::string error;
             return writeRecordFile(p, "LPRF", "", error);
         },
         true},
        {"the launcher log, appended to", dir / "launcher_log.txt",
         [](const fs::path& p) {
             LauncherLog log;
             log.openLog(p, true);
             log.logInfo("this run");
             log.closeLog();
             return true;
         },
         true},
        {"the private folder", data, [](const fs::path&) { return true; }, true},
        {"a tightened folder", opened, [](const fs::path&) { return true; }, true},
        {"a file made in the private folder", data / "notes.txt",
         [](const fs::path& p) {
             writeFile(p, "written by another road");
             return fs::exists(p);
         },
         false},
        {"an unpacked folder in the private folder", data / "1.0",
         [](const fs::path& p) { return platform::makeFolder(p); }, false},
        {"an unpacked file in it", data / "1.0" / "brickwald.exe",
         [](const fs::path& p) {
             platform::NewFile file;
             return file.create(p, true) == platform::NewFileStatus::created &&
                    file.write("MZ", 2) && file.close();
         },
         false},
    };
    const bool wine = underWine();
    std::vector<std::string> granted = {sidText(processUserSid().data())};
    if (wine) granted.insert(granted.begin(), "S-1-5-18");  // the system account
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        ASSERT_TRUE(c.write(c.path));
        if (wine && !c.ownList) continue;
        const AccessList list = accessListOf(c.path);
        ASSERT_TRUE(list.read);
        EXPECT_EQ(list.granted, granted);
        if (!wine) {
            EXPECT_EQ(list.isProtected, c.ownList);
        }
    }
    if (wine) {
        std::printf(
            "Not checked under Wine, which makes access lists from Unix modes: that the "
            "lists are protected, and that files made in the private folder take its "
            "list.\n");
    }
}

}  // namespace
}  // namespace launcher
