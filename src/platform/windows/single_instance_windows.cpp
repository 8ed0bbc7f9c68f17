// Single instance on Windows.
//
// Implemented: a named mutex "Local\brickwald-launcher-<key>" (16 lower-case hex digits) owned by
// the first launcher for its whole run, and a named semaphore beside it ("...-<key>-show") that a
// second launcher releases to ask the owner to show its window; the owner polls it once per
// frame. A semaphore counts, so two requests made between two polls are both seen (an event
// would merge them into one). Neither handle is inherited by started programs. The system removes
// both when the owner's handles close, even when it crashes.
// Leaves out: marking the window with a property and raising it; the owner's frame loop does that
// when pollShowRequest answers true.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/single_instance.h"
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

}  // namespace

struct SingleInstance::Native {
    HANDLE mutex = nullptr;
    HANDLE showRequests = nullptr;  // semaphore: one count per request not yet seen
};

SingleInstance::SingleInstance() : native_(std::make_unique<Native>()) {}

SingleInstance::~SingleInstance() {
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
            native_->showRequests = ::CreateSemaphoreW(nullptr, 0, kMaxShowRequests,
                                                       objectName(key, "-show").c_str());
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

bool askRunningToShow(std::uint64_t key) {
    HANDLE requests =
        ::OpenSemaphoreW(SEMAPHORE_MODIFY_STATE, FALSE, objectName(key, "-show").c_str());
    if (!requests) return false;
    // At the maximum count the owner has not polled for a long time; it shows on its next poll.
    const bool ok = ::ReleaseSemaphore(requests, 1, nullptr) != 0 ||
                    ::GetLastError() == ERROR_TOO_MANY_POSTS;
    ::CloseHandle(requests);
    return ok;
}

}  // namespace launcher::platform
