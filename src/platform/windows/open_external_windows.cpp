// Opening addresses and folders on Windows: ShellExecuteW with the "open" verb and the target as
// the file to open. The target is never part of a command line, so nothing in it is parsed as
// arguments. COM is initialised for the call because some shell handlers need it. A private
// address is opened as it is: only the user's own processes can read a command line here.
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <cstdint>

#include "platform/open_external.h"
#include "platform/windows/wide_text.h"

namespace launcher::platform {

namespace {

std::string shellError(std::intptr_t code) {
    switch (code) {
        case 0:
        case SE_ERR_OOM:
            return "out of memory";
        case ERROR_FILE_NOT_FOUND:
            return "the file was not found";
        case ERROR_PATH_NOT_FOUND:
            return "the path was not found";
        case SE_ERR_ACCESSDENIED:
            return "access was denied";
        case SE_ERR_NOASSOC:
        case SE_ERR_ASSOCINCOMPLETE:
            return "no program is set to open it";
        default:
            return "ShellExecute error " + std::to_string(code);
    }
}

}  // namespace

bool openWithSystem(const std::string& target, std::string& error) {
    if (target.empty()) {
        error = "not an address or folder";
        return false;
    }
    std::wstring wideTarget = toWide(target);
    HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    auto code = reinterpret_cast<std::intptr_t>(
        ::ShellExecuteW(nullptr, L"open", wideTarget.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (SUCCEEDED(com)) ::CoUninitialize();
    if (code > 32) return true;
    error = shellError(code);
    return false;
}

bool openPrivately(const std::string& address, const std::filesystem::path& /*fallbackFolder*/,
                   std::filesystem::path& page, std::string& error) {
    // Other users cannot read this process's command lines (nor the browser's) here.
    page.clear();
    return openWithSystem(address, error);
}

}  // namespace launcher::platform
