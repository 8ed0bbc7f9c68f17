// The Windows file layer: UTF-16 names at the edges, handles that started programs do not inherit,
// and owner-only files for secrets.
#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>
#include <io.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/files.h"
#include "platform/files.h"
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
        ASSERT_TRUE(readFileLimited(path, 9, out));
        EXPECT_EQ(out, "bytes of ");
        ASSERT_TRUE(readFileLimited(wide, 1000, out));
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

}  // namespace
}  // namespace launcher
