// Child processes on Windows.
//
// Implemented: CreateProcessW with the program path as the application name (no search), a
// command line quoted so that the C runtime's argument parsing gives back each argument
// unchanged, a full UTF-16 environment block, the working directory, standard input from NUL,
// standard output and error into one anonymous pipe (or NUL), and only those handles inherited
// (PROC_THREAD_ATTRIBUTE_HANDLE_LIST). The child gets its own process group and no console
// window, so a Ctrl+C of the launcher's console never reaches it. The pipe is read with
// PeekNamedPipe first, so reads never block; the end is seen with a zero-time wait on the
// process handle and GetExitCodeProcess.
// Left out: killing the child (the launcher never stops the game); signals (Windows has none, so
// the exit code is the process's own).
#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/win_system.h"

namespace launcher::platform {

struct ChildProcess::Native {
    HANDLE process = nullptr;
    HANDLE output = nullptr;  // read end of the pipe; null when output is discarded
    DWORD id = 0;
    bool ended = false;
    int exitCode = 0;
};

namespace {

class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    ~Handle() {
        if (h_) ::CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    HANDLE* out() { return &h_; }
    HANDLE release() {
        HANDLE h = h_;
        h_ = nullptr;
        return h;
    }

private:
    HANDLE h_ = nullptr;
};

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::start(const ProcessSpec& spec, std::string& error) {
    if (spec.args.empty() || spec.args[0].empty()) {
        error = "No program to start";
        return nullptr;
    }
    std::wstring program = toWide(spec.args[0]);
    std::wstring commandLine;
    for (std::size_t i = 0; i < spec.args.size(); ++i) {
        if (i > 0) commandLine += L' ';
        commandLine += quoteArgument(toWide(spec.args[i]));
    }
    std::wstring environment;
    for (const std::string& entry : spec.environment) {
        std::wstring wide = toWide(entry);
        if (wide.empty() || wide.find(L'\0') != std::wstring::npos) continue;
        environment += wide;
        environment += L'\0';
    }
    environment += L'\0';
    if (spec.environment.empty()) environment += L'\0';

    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle input(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               &inheritable, OPEN_EXISTING, 0, nullptr));
    Handle readEnd, writeEnd;
    if (spec.captureOutput) {
        if (!::CreatePipe(readEnd.out(), writeEnd.out(), &inheritable, 0) ||
            !::SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0)) {
            error = systemMessage(::GetLastError());
            return nullptr;
        }
    } else {
        *writeEnd.out() = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        &inheritable, OPEN_EXISTING, 0, nullptr);
        if (writeEnd.get() == INVALID_HANDLE_VALUE) *writeEnd.out() = nullptr;
    }
    if (!input.get() || !writeEnd.get()) {
        error = systemMessage(::GetLastError());
        return nullptr;
    }

    // Only the three standard handles are inherited.
    HANDLE inherited[] = {input.get(), writeEnd.get()};
    SIZE_T listSize = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
    std::vector<std::uint8_t> listBuffer(listSize);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listBuffer.data());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &listSize)) {
        error = systemMessage(::GetLastError());
        return nullptr;
    }
    bool listOk = ::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                              sizeof inherited, nullptr, nullptr);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input.get();
    startup.StartupInfo.hStdOutput = writeEnd.get();
    startup.StartupInfo.hStdError = writeEnd.get();
    startup.lpAttributeList = listOk ? list : nullptr;

    std::wstring folder = spec.workingDirectory.wstring();
    PROCESS_INFORMATION info{};
    DWORD flags = CREATE_UNICODE_ENVIRONMENT | CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW |
                  (listOk ? EXTENDED_STARTUPINFO_PRESENT : 0);
    BOOL started = ::CreateProcessW(
        program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags, environment.data(),
        folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo, &info);
    DWORD startError = ::GetLastError();
    ::DeleteProcThreadAttributeList(list);
    if (!started) {
        error = systemMessage(startError);
        return nullptr;
    }
    ::CloseHandle(info.hThread);
    auto native = std::make_unique<Native>();
    native->process = info.hProcess;
    native->id = info.dwProcessId;
    native->output = spec.captureOutput ? readEnd.release() : nullptr;
    return std::unique_ptr<ChildProcess>(new ChildProcess(std::move(native)));
}

ChildProcess::ChildProcess(std::unique_ptr<Native> native) : native_(std::move(native)) {}

ChildProcess::~ChildProcess() {
    if (native_->output) ::CloseHandle(native_->output);
    if (native_->process) ::CloseHandle(native_->process);
}

ReadResult ChildProcess::readOutput(std::string& out, std::size_t maximum) {
    if (!native_->output) return ReadResult::finished;
    DWORD available = 0;
    if (!::PeekNamedPipe(native_->output, nullptr, 0, nullptr, &available, nullptr)) {
        ::CloseHandle(native_->output);  // broken pipe: every writer has ended
        native_->output = nullptr;
        return ReadResult::finished;
    }
    if (available == 0 || maximum == 0) return ReadResult::noData;
    DWORD want = available;
    if (want > maximum) want = static_cast<DWORD>(maximum);
    std::size_t old = out.size();
    out.resize(old + want);
    DWORD got = 0;
    if (!::ReadFile(native_->output, out.data() + old, want, &got, nullptr)) got = 0;
    out.resize(old + got);
    return got > 0 ? ReadResult::data : ReadResult::noData;
}

bool ChildProcess::hasEnded(int& exitCode) {
    if (!native_->ended) {
        if (::WaitForSingleObject(native_->process, 0) != WAIT_OBJECT_0) return false;
        DWORD code = 0;
        ::GetExitCodeProcess(native_->process, &code);
        native_->ended = true;
        native_->exitCode = static_cast<int>(code);
    }
    exitCode = native_->exitCode;
    return true;
}

long ChildProcess::id() const {
    return static_cast<long>(native_->id);
}

std::vector<std::string> currentEnvironment() {
    std::vector<std::string> entries;
    wchar_t* block = ::GetEnvironmentStringsW();
    if (!block) return entries;
    for (const wchar_t* entry = block; *entry; entry += std::wcslen(entry) + 1) {
        entries.push_back(fromWide(entry));
    }
    ::FreeEnvironmentStringsW(block);
    return entries;
}

void removeEnvironmentVariable(const char* name) {
    std::wstring wide = toWide(name);
    ::_wputenv_s(wide.c_str(), L"");  // the C runtime's copy: an empty value removes it
    ::SetEnvironmentVariableW(wide.c_str(), nullptr);
}

}  // namespace launcher::platform
