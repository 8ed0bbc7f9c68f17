// Environment on Windows: variables are read as UTF-16 from the process environment (which also
// holds what _wputenv_s sets) and converted to UTF-8. The per-user folders are APPDATA, then
// USERPROFILE.
#include <windows.h>

#include "platform/environment.h"
#include "platform/windows/wide_text.h"

namespace launcher::platform {

std::optional<std::string> environmentVariable(const char* name) {
    std::wstring wideName = toWide(name);
    std::wstring value(256, L'\0');
    for (;;) {
        ::SetLastError(ERROR_SUCCESS);
        DWORD got = ::GetEnvironmentVariableW(wideName.c_str(), value.data(),
                                              static_cast<DWORD>(value.size()));
        if (got == 0) {
            // Zero is both "not set" and "set to the empty text"; the error code tells them apart.
            if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string();
        }
        if (got < value.size()) {
            value.resize(got);
            return fromWide(value);
        }
        value.resize(got);  // too small: `got` is the size needed, terminator included
    }
}

std::vector<const char*> userFolderVariables() {
    return {"APPDATA", "USERPROFILE"};
}

}  // namespace launcher::platform
