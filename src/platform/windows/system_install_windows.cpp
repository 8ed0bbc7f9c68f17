// The launcher's installation on Windows, per user, without administrator rights.
//
// Implemented: the install folder FOLDERID_UserProgramFiles\Brickwald (where the system lacks that
// folder, FOLDERID_LocalAppData\Programs\Brickwald, its default place), the Start Menu shortcut
// FOLDERID_Programs\Brickwald.lnk and the desktop one (FOLDERID_Desktop; known folders asked for
// with KF_FLAG_CREATE), the Apps entry under HKEY_CURRENT_USER in
// Software\Microsoft\Windows\CurrentVersion\Uninstall\Brickwald (its values in a fixed order,
// InstallDate written once), COM shell links (IShellLinkW saved through IPersistFile), the removal
// of both shortcuts and the key (RegDeleteTreeW), the removal of the installed program and of the
// then empty install folder (a waiting cmd.exe chain of attempts when the running program lives
// in it; it runs beside the folder and names it by its fixed name, so no path passes through
// cmd's %...% expansion) and the Zone.Identifier stream of a downloaded copy. Left out: nothing.
#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <ctime>
#include <cwchar>
#include <string>
#include <system_error>

#include "platform/system_install.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/win_system.h"

namespace launcher::platform {

namespace fs = std::filesystem;

namespace {

constexpr const wchar_t* kAppsKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Brickwald";

fs::path knownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    fs::path result;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &path)) && path) {
        result = fs::path(std::wstring(path));
    }
    if (path) ::CoTaskMemFree(path);
    return result;
}

bool setText(HKEY key, const wchar_t* name, const std::wstring& value) {
    const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            bytes) == ERROR_SUCCESS;
}

bool setNumber(HKEY key, const wchar_t* name, DWORD value) {
    return ::RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                            sizeof value) == ERROR_SUCCESS;
}

bool createShortcut(const fs::path& path, const fs::path& target, std::string& error) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    const HRESULT init =
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    IShellLinkW* link = nullptr;
    HRESULT hr = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                    reinterpret_cast<void**>(&link));
    if (SUCCEEDED(hr)) {
        const std::wstring program = target.wstring();
        const std::wstring folder = target.parent_path().wstring();
        hr = link->SetPath(program.c_str());
        if (SUCCEEDED(hr)) hr = link->SetWorkingDirectory(folder.c_str());
        if (SUCCEEDED(hr)) hr = link->SetDescription(L"Play Brickwald");
        if (SUCCEEDED(hr)) hr = link->SetIconLocation(program.c_str(), 0);
        IPersistFile* file = nullptr;
        if (SUCCEEDED(hr)) {
            hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
        }
        if (SUCCEEDED(hr)) {
            hr = file->Save(path.wstring().c_str(), TRUE);
            file->Release();
        }
        link->Release();
    }
    if (SUCCEEDED(init)) ::CoUninitialize();
    if (FAILED(hr)) {
        error = "Could not make the shortcut " + fromWide(path.wstring()) + ": " +
                systemMessage(static_cast<unsigned long>(hr));
        return false;
    }
    return true;
}

}  // namespace

// The per-user programs folder. Where the system does not know FOLDERID_UserProgramFiles (Wine),
// its default place: the Programs folder of the local application data.
fs::path userProgramsFolder() {
    fs::path programs = knownFolder(FOLDERID_UserProgramFiles);
    if (programs.empty()) {
        const fs::path local = knownFolder(FOLDERID_LocalAppData);
        if (!local.empty()) programs = local / L"Programs";
    }
    return programs;
}

InstallPaths installPaths() {
    InstallPaths paths;
    const fs::path programs = userProgramsFolder();
    const fs::path startMenu = knownFolder(FOLDERID_Programs);
    if (programs.empty() || startMenu.empty()) return paths;
    paths.installFolder = programs / L"Brickwald";
    paths.installedProgram = paths.installFolder / L"brickwald-launcher.exe";
    paths.menuEntry = startMenu / L"Brickwald.lnk";
    const fs::path desktop = knownFolder(FOLDERID_Desktop);
    if (!desktop.empty()) paths.desktopEntry = desktop / L"Brickwald.lnk";
    return paths;
}

std::string installedVersion(const InstallPaths& /*paths*/) {
    wchar_t buffer[256];
    DWORD bytes = sizeof buffer;
    if (::RegGetValueW(HKEY_CURRENT_USER, kAppsKey, L"DisplayVersion", RRF_RT_REG_SZ, nullptr,
                       buffer, &bytes) != ERROR_SUCCESS) {
        return {};
    }
    return fromWide(buffer);
}

bool registerApp(const InstallPaths& paths, const std::string& version, bool firstInstall,
                 const std::string& webSite, std::string& error) {
    HKEY key = nullptr;
    const LSTATUS created =
        ::RegCreateKeyExW(HKEY_CURRENT_USER, kAppsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &key, nullptr);
    if (created != ERROR_SUCCESS) {
        error = "Could not write the launcher's entry in Apps: " +
                systemMessage(static_cast<unsigned long>(created));
        return false;
    }
    const std::wstring program = paths.installedProgram.wstring();
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(paths.installedProgram, ec);
    const DWORD kibibytes = ec ? 0 : static_cast<DWORD>(size / 1024);
    bool ok = setText(key, L"DisplayName", L"Brickwald") &&
              setText(key, L"DisplayVersion", toWide(version)) &&
              setText(key, L"Publisher", L"Brickwald") &&
              setText(key, L"DisplayIcon", program + L",0") &&
              setText(key, L"InstallLocation", paths.installFolder.wstring()) &&
              setText(key, L"UninstallString", L"\"" + program + L"\" --uninstall") &&
              setText(key, L"QuietUninstallString", L"\"" + program + L"\" --uninstall --yes") &&
              setText(key, L"URLInfoAbout", toWide(webSite)) && setNumber(key, L"NoModify", 1) &&
              setNumber(key, L"NoRepair", 1) && setNumber(key, L"EstimatedSize", kibibytes);
    if (ok && ::RegQueryValueExW(key, L"InstallDate", nullptr, nullptr, nullptr, nullptr) ==
                  ERROR_FILE_NOT_FOUND) {
        SYSTEMTIME now{};
        ::GetLocalTime(&now);
        wchar_t date[16];
        std::swprintf(date, 16, L"%04u%02u%02u", static_cast<unsigned>(now.wYear),
                      static_cast<unsigned>(now.wMonth), static_cast<unsigned>(now.wDay));
        ok = setText(key, L"InstallDate", date);
    }
    ::RegCloseKey(key);
    if (!ok) {
        error = "Could not write the launcher's entry in Apps";
        return false;
    }
    if (!fs::exists(paths.menuEntry, ec) &&
        !createShortcut(paths.menuEntry, paths.installedProgram, error)) {
        return false;
    }
    if (firstInstall && !paths.desktopEntry.empty() &&
        !createShortcut(paths.desktopEntry, paths.installedProgram, error)) {
        return false;
    }
    return true;
}

bool unregisterApp(const InstallPaths& paths, std::string& error) {
    ::DeleteFileW(paths.menuEntry.wstring().c_str());
    if (!paths.desktopEntry.empty()) ::DeleteFileW(paths.desktopEntry.wstring().c_str());
    const LSTATUS deleted = ::RegDeleteTreeW(HKEY_CURRENT_USER, kAppsKey);
    if (deleted != ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND) {
        error = "Could not remove the launcher's entry in Apps: " +
                systemMessage(static_cast<unsigned long>(deleted));
        return false;
    }
    return true;
}

bool removeInstallFolder(const InstallPaths& paths, bool runningInside, bool& folderLeft,
                         std::string& error) {
    folderLeft = false;
    const fs::path& folder = paths.installFolder;
    const std::string folderText = fromWide(folder.wstring());
    if (!runningInside) {
        std::error_code ec;
        fs::remove(paths.installedProgram, ec);
        if (ec) {
            error = "Could not remove " + fromWide(paths.installedProgram.wstring()) + ": " +
                    ec.message();
            return false;
        }
        // Only an empty folder goes: what is left in it is not the launcher's.
        if (!fs::is_empty(folder, ec) || ec) {
            folderLeft = !ec;
            if (ec) error = "Could not remove " + folderText + ": " + ec.message();
            return !ec;
        }
        fs::remove(folder, ec);
        if (ec) {
            error = "Could not remove " + folderText + ": " + ec.message();
            return false;
        }
        return true;
    }
    // The running program cannot be deleted: a hidden command tries to delete it every two
    // seconds or so for about a minute and a half, then removes the folder if nothing else is in it
    // (rmdir without /s). It runs in the folder that holds the install folder and names both by
    // their own fixed names, so no path of the player's reaches cmd.exe, which expands %...% even
    // inside quotes. The attempts are a plain chain of commands: no loop or bracketed block,
    // which some cmd.exe implementations (Wine's) parse differently.
    const std::wstring folderName = folder.filename().wstring();
    const std::wstring programName = paths.installedProgram.filename().wstring();
    const fs::path parent = folder.parent_path();
    if (paths.installedProgram.parent_path() != folder || folderName.empty() ||
        folderName.find_first_of(L"%!^&\"") != std::wstring::npos ||
        programName.find_first_of(L"%!^&\"") != std::wstring::npos) {
        error = "Could not remove " + folderText + ": its name can't be given to cmd.exe";
        return false;
    }
    wchar_t system[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        error = "Could not find cmd.exe";
        return false;
    }
    const std::wstring systemFolder(system, length);
    const std::wstring program = L"\"" + folderName + L"\\" + programName + L"\"";
    constexpr int kAttempts = 45;
    std::wstring commandLine = L"\"" + systemFolder + L"\\cmd.exe\" /d /v:off /c ";
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        commandLine += L"ping -n 3 127.0.0.1 >nul & del /f /q " + program + L" 2>nul & ";
    }
    commandLine += L"rmdir \"" + folderName + L"\" 2>nul";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                          nullptr, parent.c_str(), &startup, &info)) {
        error = "Could not remove " + folderText + ": " + systemMessage(::GetLastError());
        return false;
    }
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    return true;
}

void removeDownloadMark(const fs::path& file) {
    ::DeleteFileW((file.wstring() + L":Zone.Identifier").c_str());
}

}  // namespace launcher::platform
