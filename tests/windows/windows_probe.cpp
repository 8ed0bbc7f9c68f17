// windows_probe: looks at what the Windows launcher program and its install leave on the system,
// through the same Win32 interfaces Explorer and the shell use, for the Windows roads
// (tests/windows/*.sh) and the Windows test suite.
//
//   windows_probe program EXE VERSION   checks the program as shipped: a GUI program (subsystem
//                                        2), its icon group (16 to 256 pixels), its version
//                                        information (VERSION), its manifest, and the font licence
//                                        as RCDATA 2 (equal to LICENCE_FILE when given as a 4th
//                                        argument); prints "ok" or each problem, exit code 0 or 1
//   windows_probe shortcut LNK           prints "target=PATH" and "icon=PATH,INDEX" of a shortcut
//   windows_probe owner TITLE            prints the title of the window that owns the top-level
//                                        window titled TITLE ("none" when it has no owner); exit
//                                        code 1 when there is no such window
#include <windows.h>
// After windows.h, whose types they use.
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string narrow(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                          nullptr, nullptr);
    return text;
}

std::vector<unsigned char> readBytes(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t littleEndian(const std::vector<unsigned char>& b, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | b[at + static_cast<std::size_t>(i)];
    return value;
}

// The subsystem field of the PE optional header; -1 when the file is no PE program.
int subsystemOf(const std::vector<unsigned char>& file) {
    if (file.size() < 0x40 || file[0] != 'M' || file[1] != 'Z') return -1;
    const std::size_t pe = littleEndian(file, 0x3C, 4);
    // "PE\0\0", the 20-byte file header, then the optional header: Subsystem at offset 68.
    if (pe + 24 + 70 > file.size() || littleEndian(file, pe, 4) != 0x00004550) return -1;
    return static_cast<int>(littleEndian(file, pe + 24 + 68, 2));
}

std::string resourceText(HMODULE module, LPCWSTR name, LPCWSTR type) {
    const HRSRC found = ::FindResourceW(module, name, type);
    if (found == nullptr) return {};
    const HGLOBAL loaded = ::LoadResource(module, found);
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    if (bytes == nullptr) return {};
    return std::string(static_cast<const char*>(bytes), ::SizeofResource(module, found));
}

std::string versionValue(const std::vector<unsigned char>& info, const wchar_t* name) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!::VerQueryValueW(info.data(), query.c_str(), &value, &length) || length == 0) return {};
    return narrow(std::wstring(static_cast<const wchar_t*>(value), length - 1));
}

int checkProgram(const std::wstring& path, const std::string& version,
                 const std::wstring& licenceFile) {
    std::vector<std::string> problems;
    const std::vector<unsigned char> file = readBytes(path);
    if (const int subsystem = subsystemOf(file); subsystem != IMAGE_SUBSYSTEM_WINDOWS_GUI) {
        problems.push_back("subsystem " + std::to_string(subsystem) + ", not 2 (GUI)");
    }

    const HMODULE module = ::LoadLibraryExW(
        path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == nullptr) {
        std::printf("cannot load the program's resources\n");
        return 1;
    }
    // The icon group: a GRPICONDIR (6 bytes) and 14-byte entries, width 0 meaning 256.
    const std::string group = resourceText(module, MAKEINTRESOURCEW(1), RT_GROUP_ICON);
    std::string sizes;
    if (group.size() >= 6) {
        const auto* g = reinterpret_cast<const unsigned char*>(group.data());
        const unsigned count = g[4] | (g[5] << 8);
        for (unsigned i = 0; i < count && 6 + 14 * (i + 1) <= group.size(); ++i) {
            const unsigned width = g[6 + 14 * i];
            if (!sizes.empty()) sizes += ",";
            sizes += std::to_string(width == 0 ? 256 : width);
        }
    }
    if (sizes != "16,24,32,48,64,256") {
        problems.push_back("icon group 1 holds sizes [" + sizes + "], not 16,24,32,48,64,256");
    }

    const std::string manifest = resourceText(module, MAKEINTRESOURCEW(1), RT_MANIFEST);
    for (const char* needed : {"level=\"asInvoker\"", ">PerMonitorV2, PerMonitor<", ">true/pm<",
                               ">UTF-8</activeCodePage>", ">true</longPathAware>",
                               "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
                               "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""}) {
        if (manifest.find(needed) == std::string::npos) {
            problems.push_back(std::string("the manifest lacks ") + needed);
        }
    }

    const std::string licence = resourceText(module, MAKEINTRESOURCEW(2), RT_RCDATA);
    if (licence.find("SIL OPEN FONT LICENSE") == std::string::npos) {
        problems.push_back("RCDATA 2 is not the font licence");
    } else if (!licenceFile.empty()) {
        const std::vector<unsigned char> expected = readBytes(licenceFile);
        if (std::string(expected.begin(), expected.end()) != licence) {
            problems.push_back("RCDATA 2 differs from the licence file");
        }
    }
    ::FreeLibrary(module);

    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    std::vector<unsigned char> info(size);
    if (size == 0 || !::GetFileVersionInfoW(path.c_str(), 0, size, info.data())) {
        problems.push_back("no version information");
    } else {
        const std::pair<const wchar_t*, std::string> wanted[] = {
            {L"ProductVersion", version},
            {L"FileVersion", version},
            {L"FileDescription", "Brickwald Launcher"},
            {L"ProductName", "Brickwald Launcher"},
            {L"OriginalFilename", "brickwald-launcher.exe"},
        };
        for (const auto& [name, value] : wanted) {
            const std::string got = versionValue(info, name);
            if (got != value) {
                problems.push_back(narrow(name) + " is \"" + got + "\", not \"" + value + "\"");
            }
        }
    }
    for (const std::string& problem : problems)
        std::printf("%s\n", problem.c_str());
    if (problems.empty()) std::printf("ok\n");
    return problems.empty() ? 0 : 1;
}

int showShortcut(const std::wstring& path) {
    if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    int code = 1;
    if (SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IShellLinkW, reinterpret_cast<void**>(&link))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
        wchar_t target[MAX_PATH] = L"";
        wchar_t icon[MAX_PATH] = L"";
        int index = -1;
        link->GetPath(target, MAX_PATH, nullptr, 0);
        link->GetIconLocation(icon, MAX_PATH, &index);
        std::printf("target=%s\nicon=%s,%d\n", narrow(target).c_str(), narrow(icon).c_str(), index);
        code = 0;
    }
    if (file) file->Release();
    if (link) link->Release();
    ::CoUninitialize();
    return code;
}

int showOwner(const std::wstring& title) {
    const HWND window = ::FindWindowW(nullptr, title.c_str());
    if (window == nullptr) return 1;
    const HWND owner = ::GetWindow(window, GW_OWNER);
    if (owner == nullptr) {
        std::printf("none\n");
        return 0;
    }
    wchar_t text[256] = L"";
    ::GetWindowTextW(owner, text, 256);
    std::printf("%s\n", narrow(text).c_str());
    return 0;
}

}  // namespace

int main() {
    int count = 0;
    LPWSTR* args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (args == nullptr || count < 3) {
        std::fprintf(stderr,
                     "usage: windows_probe program EXE VERSION [LICENCE] | shortcut LNK | "
                     "owner TITLE\n");
        return 2;
    }
    const std::wstring command = args[1];
    if (command == L"program" && count >= 4) {
        return checkProgram(args[2], narrow(args[3]), count >= 5 ? args[4] : L"");
    }
    if (command == L"shortcut") return showShortcut(args[2]);
    if (command == L"owner") return showOwner(args[2]);
    std::fprintf(stderr, "windows_probe: unknown command\n");
    return 2;
}
