// The Windows services behind the platform headers: the data folder from APPDATA and USERPROFILE
// read as UTF-16, the system random generator, the program names and ShellExecuteW.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "base/files.h"
#include "crypto/random.h"
#include "platform/device_name.h"
#include "platform/environment.h"
#include "platform/names.h"
#include "platform/open_external.h"
#include "platform/system_random.h"
#include "support/scoped_cwd.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::ScopedCwd;
using testing::TempDir;
using testing::waitFor;
using testing::writeFile;

// Sets (or, with a null value, removes) a variable of the process environment for the length of a
// test. SetEnvironmentVariableW, unlike the C runtime's _wputenv_s, can set an empty value.
class ScopedEnv {
public:
    ScopedEnv(const wchar_t* name, const wchar_t* value) : name_(name) {
        wchar_t buffer[32768];
        DWORD got = ::GetEnvironmentVariableW(name, buffer, 32768);
        if (got > 0 && got < 32768) old_ = std::wstring(buffer, got);
        ::SetEnvironmentVariableW(name, value);
    }
    ~ScopedEnv() { ::SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }

private:
    const wchar_t* name_;
    std::optional<std::wstring> old_;
};

TEST(WindowsDataDir, AppDataThenUserProfileThenWorkingDirectory) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    const wchar_t* appData = L"C:\\Users\\J\u00f6rg \u65e5\u672c\\AppData\\Roaming";
    const wchar_t* profile = L"C:\\Users\\J\u00f6rg \U0001F9F1";
    fs::path inCwd = dir.path() / ".brickwald";
    struct Case {
        const wchar_t* appData;  // null: not set
        const wchar_t* profile;
        fs::path expected;
    };
    const Case cases[] = {
        {appData, profile, fs::path(appData) / ".brickwald"},
        {L"", profile, fs::path(profile) / ".brickwald"},
        {nullptr, profile, fs::path(profile) / ".brickwald"},
        {L"", L"", inCwd},
        {nullptr, nullptr, inCwd},
    };
    for (const Case& c : cases) {
        ScopedEnv a(L"APPDATA", c.appData);
        ScopedEnv u(L"USERPROFILE", c.profile);
        SCOPED_TRACE(toUtf8(c.expected));
        EXPECT_EQ(defaultDataDir(), c.expected);
        EXPECT_EQ(resolveDataDir({}), c.expected);
    }
}

TEST(WindowsDataDir, OptionIsMadeAbsoluteAndNormal) {
    TempDir dir;
    fs::create_directories(dir / "work");
    ScopedCwd cwd(dir / "work");
    EXPECT_EQ(resolveDataDir("game"), dir / "work" / "game");
    EXPECT_EQ(resolveDataDir(".\\a\\..\\b\\"), dir / "work" / "b");
    EXPECT_EQ(resolveDataDir("C:\\data\\..\\bw"), fs::path("C:\\bw"));
    EXPECT_EQ(resolveDataDir("C:/data/./bw/"), fs::path("C:\\data\\bw"));
}

TEST(WindowsEnvironment, ValuesAreUtf8AndEmptyIsNotUnset) {
    ASSERT_EQ(::_wputenv_s(L"BRICKWALD_TEST_VALUE", L"J\u00f6rg \u65e5\u672c \U0001F9F1"), 0);
    EXPECT_EQ(platform::environmentVariable("BRICKWALD_TEST_VALUE"),
              "J\xc3\xb6rg \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\xa7\xb1");
    std::wstring longValue(5000, L'x');
    ::SetEnvironmentVariableW(L"BRICKWALD_TEST_VALUE", longValue.c_str());
    EXPECT_EQ(platform::environmentVariable("BRICKWALD_TEST_VALUE"), std::string(5000, 'x'));
    ::SetEnvironmentVariableW(L"BRICKWALD_TEST_VALUE", L"");
    EXPECT_EQ(platform::environmentVariable("BRICKWALD_TEST_VALUE"), std::string());
    ::SetEnvironmentVariableW(L"BRICKWALD_TEST_VALUE", nullptr);
    EXPECT_EQ(platform::environmentVariable("BRICKWALD_TEST_VALUE"), std::nullopt);
}

TEST(WindowsRandom, BCryptGenRandomFillsWholeBuffers) {
    EXPECT_STREQ(platform::systemRandomName(), "BCryptGenRandom");
    std::vector<std::uint8_t> a(1 << 20), b(1 << 20);
    ASSERT_TRUE(platform::systemRandom(a.data(), a.size()));
    secureRandom(b.data(), b.size());
    EXPECT_NE(a, b);
    // A filled megabyte holds every byte value; a short or skipped fill would leave zeros only.
    for (const auto* buffer : {&a, &b}) {
        std::vector<bool> seen(256);
        for (std::uint8_t byte : *buffer)
            seen[byte] = true;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 256);
    }
    std::string hex = randomHex();
    EXPECT_EQ(hex.size(), 12u);
    EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(randomHex(), hex);
}

TEST(WindowsNames, ProgramNamesAndTheMzCheck) {
    EXPECT_STREQ(platform::releasePlatformName(), "windows-x64");
    EXPECT_STREQ(platform::gameProgramName(), "brickwald.exe");
    EXPECT_STREQ(platform::launcherProgramName(), "brickwald-launcher.exe");

    // This test program itself is a native program.
    wchar_t self[MAX_PATH];
    DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    ASSERT_GT(length, 0u);
    std::string head;
    std::string error;
    ASSERT_TRUE(readFileLimited(fs::path(std::wstring(self, length)), 4, head, error)) << error;
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(head.data()),
                                        head.size());
    EXPECT_TRUE(platform::isNativeProgram(bytes));

    const std::uint8_t elf[] = {0x7F, 'E', 'L', 'F'};
    const std::uint8_t m[] = {'M'};
    const std::uint8_t zm[] = {'Z', 'M'};
    EXPECT_FALSE(platform::isNativeProgram(elf));
    EXPECT_FALSE(platform::isNativeProgram(m));
    EXPECT_FALSE(platform::isNativeProgram(zm));
    EXPECT_FALSE(platform::isNativeProgram({}));
}

TEST(WindowsComputerName, GetComputerNameGivesAShortName) {
    std::string name = platform::computerName();
    EXPECT_FALSE(name.empty());
    EXPECT_LE(name.size(), 15u * 3);  // at most 15 UTF-16 units
}

TEST(WindowsOpenExternal, TargetIsTheFileNotACommandLine) {
    TempDir dir;
    // A batch file in a folder whose name would split a command line ("&", spaces, quotes are
    // not allowed in names). Opening it runs it, in its own folder.
    fs::path folder = dir.path() / toPath("a & b \xc3\xa9");
    writeFile(folder / "run me.bat", "@echo ran> \"%~dp0ran.txt\"\r\n");
    std::string error;
    ASSERT_TRUE(platform::openWithSystem(toUtf8(folder / "run me.bat"), error)) << error;
    ASSERT_TRUE(waitFor(folder / "ran.txt"));
    EXPECT_EQ(fs::directory_iterator(dir.path())->path(), folder);  // nothing else appeared

    EXPECT_FALSE(platform::openWithSystem(toUtf8(dir / "missing & gone.txt"), error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(platform::openWithSystem("", error));
}

}  // namespace
}  // namespace launcher
