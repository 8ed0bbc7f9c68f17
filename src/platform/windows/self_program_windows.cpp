// The launcher's own program and detached starts on Windows.
//
// Implemented: the own path from GetModuleFileNameW (a buffer of 260 characters, doubled until
// the path fits); CreateProcessW with the program as the application name, a command line of
// quoteArgument of the program and each argument, no handle inheritance, the given environment
// as a UTF-16 block (or the launcher's own), the given working folder; AllowSetForegroundWindow
// for the new process so that its window may come to the front; both handles closed at once.
// Left out: waiting for the new process (it outlives the launcher).
#include <windows.h>

#include <string>
#include <vector>

#include "platform/self_program.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/win_system.h"

namespace launcher::platform {

std::filesystem::path ownProgramPath() {
    std::vector<wchar_t> buffer(260);
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size())
            return std::filesystem::path(std::wstring(buffer.data(), length));
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
}

bool canReplaceRunningProgram() {
    return false;
}

bool startDetached(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment,
                   const std::filesystem::path& workingDirectory, std::string& error) {
    const std::wstring application = program.wstring();
    std::wstring commandLine = quoteArgument(application);
    for (const std::string& argument : arguments) {
        commandLine += L' ';
        commandLine += quoteArgument(toWide(argument));
    }
    std::wstring block;
    for (const std::string& entry : environment) {
        std::wstring wide = toWide(entry);
        if (wide.empty() || wide.find(L'\0') != std::wstring::npos) continue;
        block += wide;
        block += L'\0';
    }
    block += L'\0';
    const std::wstring folder = workingDirectory.wstring();

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    const DWORD flags = environment.empty() ? 0 : CREATE_UNICODE_ENVIRONMENT;
    if (!::CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE, flags,
                          environment.empty() ? nullptr : block.data(),
                          folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
        error = systemMessage(::GetLastError());
        return false;
    }
    ::AllowSetForegroundWindow(info.dwProcessId);
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    return true;
}

}  // namespace launcher::platform
