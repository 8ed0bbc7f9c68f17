// The command line and the console of the Windows program.
//
// Implemented: the arguments from GetCommandLineW split by CommandLineToArgvW and turned into
// UTF-8 (main's argv is in the ANSI code page, even with the UTF-8 code page of the manifest on
// systems older than Windows 10 1903); AttachConsole(ATTACH_PARENT_PROCESS) for a GUI program
// whose standard output and error are not set, with the C streams reopened on the console and
// its output code page UTF-8.
// Left out: a console of its own (a program started from Explorer shows its texts in its window
// or in a message box instead).
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <cstdio>

#include "platform/program_start.h"
#include "platform/windows/wide_text.h"

namespace launcher::platform {

namespace {

// A standard handle that leads somewhere: set, and a file, pipe or console.
bool usable(DWORD which) {
    const HANDLE handle = ::GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

std::vector<std::string> programArguments(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) {
        for (int i = 1; i < argc; ++i)
            arguments.emplace_back(argv[i]);
        return arguments;
    }
    for (int i = 1; i < count; ++i)
        arguments.push_back(fromWide(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

void useParentConsole() {
    const bool output = usable(STD_OUTPUT_HANDLE);
    const bool error = usable(STD_ERROR_HANDLE);
    if (output && error) return;  // redirected to files or pipes: write there
    if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return;
    ::SetConsoleOutputCP(CP_UTF8);
    // A stream that cannot be reopened keeps writing nowhere, as it did.
    if (!output && std::freopen("CONOUT$", "w", stdout) == nullptr) return;
    if (!error && std::freopen("CONOUT$", "w", stderr) == nullptr) return;
}

}  // namespace launcher::platform
