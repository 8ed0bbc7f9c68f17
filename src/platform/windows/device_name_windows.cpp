// The computer's name from GetComputerNameW: the NetBIOS name, at most 15 characters.
#include <windows.h>

#include "platform/device_name.h"
#include "platform/windows/wide_text.h"

namespace launcher::platform {

std::string computerName() {
    wchar_t name[16] = {};  // the system's limit of 15 characters and a terminator
    DWORD length = 16;
    if (!::GetComputerNameW(name, &length)) return {};
    return fromWide(std::wstring_view(name, length));
}

}  // namespace launcher::platform
