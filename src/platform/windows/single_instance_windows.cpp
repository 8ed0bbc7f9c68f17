// Single instance on Windows.
//
// Implemented: a named mutex "Local\brickwald-launcher-<key>" (16 lower-case hex digits) owned by
// the first launcher for its whole run, and a named semaphore beside it ("...-<key>-show") that a
// second launcher releases to ask the owner to show its window; the owner polls it once per
// frame. A semaphore counts, so two requests made between two polls are both seen (an event
// would merge them into one). The owner also publishes its process id in a small named file
// mapping ("...-<key>-pid"), so that the second launcher can allow it to take the foreground
// (AllowSetForegroundWindow) before releasing the semaphore. None of the handles is inherited by
// started programs. The system removes all three when the owner's handles close, even when it
// crashes.
// Leaves out: marking the window with a property and raising it; the owner's frame loop does that
// when pollShowRequest answers true.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/single_instance.h"
#include "platform/windows/single_instance_windows.h"
#include "platform/windows/wide_text.h"

namespace launcher::platform {

namespace {

// Show requests kept between two polls at most; more add nothing.
constexpr LONG kMaxShowRequests = 64;

std::wstring objectName(std::uint64_t key, const char* suffix) {
    char name[96];
    std::snprintf(name, sizeof name, "Local\\brickwald-launcher-%016llx%s",
                  static_cast<unsigned long long>(key), suffix);
    return toWide(name);
}

// The owner's process id, published for as long as the returned handle is open (null when the
// mapping could not be made: a second launcher then only asks, and Windows may just flash the
// window's taskbar button).
HANDLE publishProcessId(std::uint64_t key) {
    HANDLE mapping = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                          sizeof(DWORD), objectName(key, "-pid").c_str());
    if (!mapping) return nullptr;
    void* view = ::MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(DWORD));
    if (!view) {
        ::CloseHandle(mapping);
        return nullptr;
    }
    *static_cast<volatile DWORD*>(view) = ::GetCurrentProcessId();
    ::UnmapViewOfFile(view);
    return mapping;
}

}  // namespace

struct SingleInstance::Native {
    HANDLE mutex = nullptr;
    HANDLE showRequests = nullptr;  // semaphore: one count per request not yet seen
    HANDLE processId = nullptr;     // file mapping holding the owner's process id (a DWORD)
};

SingleInstance::SingleInstance() : native_(std::make_unique<Native>()) {}

SingleInstance::~SingleInstance() {
    if (native_->processId) ::CloseHandle(native_->processId);
    if (native_->showRequests) ::CloseHandle(native_->showRequests);
    if (native_->mutex) {
        ::ReleaseMutex(native_->mutex);
        ::CloseHandle(native_->mutex);
    }
}

InstanceClaim SingleInstance::tryAcquire(std::uint64_t key, int waitSeconds) {
    std::wstring name = objectName(key, "");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
    for (;;) {
        HANDLE mutex = ::CreateMutexW(nullptr, TRUE, name.c_str());
        if (!mutex) return InstanceClaim::unguarded;
        if (::GetLastError() != ERROR_ALREADY_EXISTS) {
            native_->mutex = mutex;
            native_->showRequests =
                ::CreateSemaphoreW(nullptr, 0, kMaxShowRequests, objectName(key, "-show").c_str());
            native_->processId = publishProcessId(key);
            return InstanceClaim::owned;
        }
        ::CloseHandle(mutex);
        if (std::chrono::steady_clock::now() >= deadline) return InstanceClaim::busy;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

bool SingleInstance::pollShowRequest() {
    return native_->showRequests &&
           ::WaitForSingleObject(native_->showRequests, 0) == WAIT_OBJECT_0;
}

std::uint32_t runningInstanceProcess(std::uint64_t key) {
    HANDLE mapping = ::OpenFileMappingW(FILE_MAP_READ, FALSE, objectName(key, "-pid").c_str());
    if (!mapping) return 0;
    DWORD id = 0;
    if (const void* view = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(DWORD))) {
        id = *static_cast<const volatile DWORD*>(view);
        ::UnmapViewOfFile(view);
    }
    ::CloseHandle(mapping);
    return id;
}

bool askRunningToShow(std::uint64_t key) {
    HANDLE requests =
        ::OpenSemaphoreW(SEMAPHORE_MODIFY_STATE, FALSE, objectName(key, "-show").c_str());
    if (!requests) return false;
    // Only a process that the foreground one allows may take the foreground. This one was just
    // started by the player, so it may pass that on; it is allowed before the request is made,
    // because the owner may act on it at once. A failure (this process is not in the foreground
    // itself) leaves the owner to flash its taskbar button instead.
    if (const std::uint32_t owner = runningInstanceProcess(key); owner != 0) {
        ::AllowSetForegroundWindow(owner);
    }
    // At the maximum count the owner has not polled for a long time; it shows on its next poll.
    const bool ok =
        ::ReleaseSemaphore(requests, 1, nullptr) != 0 || ::GetLastError() == ERROR_TOO_MANY_POSTS;
    ::CloseHandle(requests);
    return ok;
}

}  // namespace launcher::platform
