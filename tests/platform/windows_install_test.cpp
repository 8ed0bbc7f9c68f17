// The Windows side of the launcher's own installation: the quoting of command-line arguments
// (read back by the system's own parser) and the registration with the desktop (the Apps entry
// in the registry and the shortcuts). The registration tests change the current user's registry
// and Start Menu, so they run only under Wine, whose prefix the test suite makes and throws away.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/files.h"
#include "platform/system_install.h"
#include "platform/windows/win_system.h"
#include "support/temp_dir.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;

bool underWine() {
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The arguments the system's parser finds in `line`.
std::vector<std::wstring> parseCommandLine(const std::wstring& line) {
    int count = 0;
    LPWSTR* parsed = ::CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::wstring> out;
    if (!parsed) return out;
    for (int i = 0; i < count; ++i)
        out.emplace_back(parsed[i]);
    ::LocalFree(parsed);
    return out;
}

TEST(QuoteArgument, TheSystemParserReadsBackEveryArgument) {
    const std::wstring cases[] = {
        L"plain",
        L"",
        L"with space",
        L"C:\\Program Files\\Brickwald\\",  // a folder with a space and a trailing backslash
        L"C:\\no-space\\",                  // a trailing backslash alone needs no quotes
        L"say \"hi\"",
        L"a\\\"b",  // a backslash before a double quote
        L"a\\\\\"b c",
        L"tab\there",
        L"\\\\server\\share\\",
        L"\"",
        L"--dir=C:\\Users\\Zoë\\data folder",
    };
    for (const std::wstring& argument : cases) {
        const std::wstring line = L"program.exe " + platform::quoteArgument(argument);
        const std::vector<std::wstring> parsed = parseCommandLine(line);
        ASSERT_EQ(parsed.size(), 2u) << toUtf8(line);
        EXPECT_EQ(parsed[1], argument) << toUtf8(line);
    }
    // Arguments without anything to quote stay as they are.
    EXPECT_EQ(platform::quoteArgument(L"--uninstall"), L"--uninstall");
    EXPECT_EQ(platform::quoteArgument(L"C:\\x\\"), L"C:\\x\\");
}

TEST(WindowsRegistration, RegisterReadBackAndRemove) {
    if (!underWine()) {
        GTEST_SKIP() << "changes this user's registry and Start Menu: run only under Wine, "
                        "in the test suite's own prefix";
    }
    // The system's own places, when it names them (Wine may not know the per-user programs
    // folder); the registration itself is tried on places in a temporary folder.
    const platform::InstallPaths system = platform::installPaths();
    if (system.known()) {
        EXPECT_EQ(system.installFolder.filename(), L"Brickwald");
        EXPECT_EQ(system.installedProgram.parent_path(), system.installFolder);
        EXPECT_EQ(system.menuEntry.filename(), L"Brickwald.lnk");
    }
    testing::TempDir dir;
    platform::InstallPaths paths;
    paths.installFolder = dir / "Programs" / "Brickwald";
    paths.installedProgram = paths.installFolder / "brickwald-launcher.exe";
    paths.menuEntry = dir / "Start Menu" / "Brickwald.lnk";
    paths.desktopEntry = dir / "Desktop" / "Brickwald.lnk";
    fs::create_directories(paths.menuEntry.parent_path());
    fs::create_directories(paths.desktopEntry.parent_path());

    std::string error;
    fs::create_directories(paths.installFolder);
    testing::writeFile(paths.installedProgram, "MZ stand-in");
    ASSERT_TRUE(platform::registerApp(paths, "1.5.0", true, "https://brickwald.example", error))
        << error;
    EXPECT_EQ(platform::installedVersion(paths), "1.5.0");
    EXPECT_TRUE(fs::exists(paths.menuEntry));
    EXPECT_TRUE(fs::exists(paths.desktopEntry));

    // An update registers again: the version moves on, a missing menu entry is put back, and the
    // desktop entry the player deleted stays deleted.
    fs::remove(paths.menuEntry);
    fs::remove(paths.desktopEntry);
    ASSERT_TRUE(platform::registerApp(paths, "1.6.0", false, "https://brickwald.example", error))
        << error;
    EXPECT_EQ(platform::installedVersion(paths), "1.6.0");
    EXPECT_TRUE(fs::exists(paths.menuEntry));
    EXPECT_FALSE(fs::exists(paths.desktopEntry));

    ASSERT_TRUE(platform::unregisterApp(paths, error)) << error;
    EXPECT_EQ(platform::installedVersion(paths), "");
    EXPECT_FALSE(fs::exists(paths.menuEntry));
    // The program goes; a file of the player's keeps the folder, which goes once it is empty.
    testing::writeFile(paths.installFolder / "notes.txt", "mine");
    bool folderLeft = false;
    ASSERT_TRUE(platform::removeInstallFolder(paths, false, folderLeft, error)) << error;
    EXPECT_TRUE(folderLeft);
    EXPECT_FALSE(fs::exists(paths.installedProgram));
    EXPECT_EQ(testing::readFile(paths.installFolder / "notes.txt"), "mine");
    fs::remove(paths.installFolder / "notes.txt");
    ASSERT_TRUE(platform::removeInstallFolder(paths, false, folderLeft, error)) << error;
    EXPECT_FALSE(folderLeft);
    EXPECT_FALSE(fs::exists(paths.installFolder));
}

}  // namespace
}  // namespace launcher
