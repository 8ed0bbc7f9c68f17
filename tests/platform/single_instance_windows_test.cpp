// The Windows single-instance layer with real processes: the named mutex of a running launcher
// seen from another process, the show request it answers, the process id it publishes, the key
// free again after its owner ends or is killed (an abandoned mutex), the wait of a launcher
// started by a launcher, and a name that cannot be a mutex (the launcher then runs unguarded).
// The other processes are this test program started again, running only SingleInstanceChild.Run.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/single_instance.h"
#include "platform/windows/single_instance_windows.h"

namespace launcher {
namespace {

using namespace std::chrono_literals;
using platform::InstanceClaim;
using platform::SingleInstance;

// Set in a child's environment: "ACTION KEY" (the key in hex).
constexpr const char* kChildVariable = "BRICKWALD_SINGLE_INSTANCE_CHILD";

std::string hexKey(std::uint64_t key) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(key));
    return text;
}

// The objects a running launcher holds, as other programs see them.
std::wstring mutexName(std::uint64_t key) {
    std::string name = "Local\\brickwald-launcher-" + hexKey(key);
    return std::wstring(name.begin(), name.end());
}
// Set by a test to let a holding child end normally.
std::wstring releaseName(std::uint64_t key) {
    std::string name = "Local\\brickwald-test-release-" + hexKey(key);
    return std::wstring(name.begin(), name.end());
}

bool mutexExists(std::uint64_t key) {
    HANDLE mutex = ::OpenMutexW(SYNCHRONIZE, FALSE, mutexName(key).c_str());
    if (!mutex) return false;
    ::CloseHandle(mutex);
    return true;
}

// A child process of this program doing `action` on `key`.
class Child {
public:
    Child(const std::string& action, std::uint64_t key) {
        wchar_t self[MAX_PATH];
        ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring command =
            L"\"" + std::wstring(self) + L"\" --gtest_filter=SingleInstanceChild.Run";
        std::string value = action + " " + hexKey(key);
        ::SetEnvironmentVariableA(kChildVariable, value.c_str());
        // The child's own test report would be mixed into this one's: it goes nowhere.
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE nowhere = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inherited,
                                       OPEN_EXISTING, 0, nullptr);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = nowhere;
        startup.hStdOutput = nowhere;
        startup.hStdError = nowhere;
        PROCESS_INFORMATION info{};
        started_ = ::CreateProcessW(self, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                    nullptr, &startup, &info) != 0;
        ::SetEnvironmentVariableA(kChildVariable, nullptr);
        ::CloseHandle(nowhere);
        if (started_) {
            ::CloseHandle(info.hThread);
            process_ = info.hProcess;
        }
    }
    ~Child() {
        if (process_) {
            ::TerminateProcess(process_, 99);
            ::WaitForSingleObject(process_, 10000);
            ::CloseHandle(process_);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return started_; }
    // The exit code, or -1 when it has not ended within 20 s.
    int wait() {
        if (::WaitForSingleObject(process_, 20000) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        ::GetExitCodeProcess(process_, &code);
        return static_cast<int>(code);
    }
    void kill() { ::TerminateProcess(process_, 3); }
    DWORD id() const { return ::GetProcessId(process_); }

private:
    bool started_ = false;
    HANDLE process_ = nullptr;
};

// Waits up to 20 s for a holding child to own the key.
bool waitForOwner(std::uint64_t key) {
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (mutexExists(key)) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

bool waitForShow(SingleInstance& instance) {
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (instance.pollShowRequest()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// The child's side. Actions: "hold" owns the key until the test's release event is set (exit 0;
// 1 when the key was not free); "ask" is a second launcher (exit 0 busy and asked, 1 not busy,
// 2 nobody listened).
TEST(SingleInstanceChild, Run) {
    const char* value = std::getenv(kChildVariable);
    if (!value) GTEST_SKIP() << "runs only as a child process of the other tests here";
    std::string text = value;
    std::string action = text.substr(0, text.find(' '));
    std::uint64_t key = std::strtoull(text.substr(text.find(' ') + 1).c_str(), nullptr, 16);
    std::fflush(stdout);
    SingleInstance mine;
    if (action == "hold") {
        if (mine.tryAcquire(key, 0) != InstanceClaim::owned) ::ExitProcess(1);
        HANDLE release = ::CreateEventW(nullptr, TRUE, FALSE, releaseName(key).c_str());
        ::WaitForSingleObject(release, 60000);
        ::ExitProcess(0);
    }
    if (mine.tryAcquire(key, 0) != InstanceClaim::busy) ::ExitProcess(1);
    ::ExitProcess(platform::askRunningToShow(key) ? 0 : 2);
}

TEST(SingleInstanceWindows, SecondProcessFindsItBusyAndAsksTheFirstToShow) {
    constexpr std::uint64_t key = 0x0123456789abcdefULL ^ 0x19c;
    SingleInstance first;
    ASSERT_EQ(first.tryAcquire(key, 0), InstanceClaim::owned);
    EXPECT_TRUE(mutexExists(key));
    EXPECT_FALSE(first.pollShowRequest());
    Child second("ask", key);
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.wait(), 0);
    EXPECT_TRUE(waitForShow(first));
    EXPECT_FALSE(first.pollShowRequest());  // one request, reported once

    // Two launchers asking between two polls are two requests, not one.
    Child third("ask", key);
    Child fourth("ask", key);
    ASSERT_TRUE(third.started());
    ASSERT_TRUE(fourth.started());
    EXPECT_EQ(third.wait(), 0);
    EXPECT_EQ(fourth.wait(), 0);
    EXPECT_TRUE(first.pollShowRequest());
    EXPECT_TRUE(first.pollShowRequest());
    EXPECT_FALSE(first.pollShowRequest());
}

TEST(SingleInstanceWindows, AnotherProcessOwnsTheKeyUntilItEnds) {
    constexpr std::uint64_t key = 0x19c0000000000001ULL;
    {
        Child owner("hold", key);
        ASSERT_TRUE(owner.started());
        ASSERT_TRUE(waitForOwner(key));
        SingleInstance mine;
        EXPECT_EQ(mine.tryAcquire(key, 0), InstanceClaim::busy);
        // The owner ends normally.
        HANDLE release = ::CreateEventW(nullptr, TRUE, FALSE, releaseName(key).c_str());
        ::SetEvent(release);
        EXPECT_EQ(owner.wait(), 0);
        ::CloseHandle(release);
    }
    EXPECT_FALSE(mutexExists(key));
    EXPECT_FALSE(platform::askRunningToShow(key));
    SingleInstance next;
    EXPECT_EQ(next.tryAcquire(key, 0), InstanceClaim::owned);
    EXPECT_TRUE(platform::askRunningToShow(key));
    EXPECT_TRUE(waitForShow(next));
}

TEST(SingleInstanceWindows, AKilledOwnerLeavesTheKeyFree) {
    constexpr std::uint64_t key = 0x19c0000000000002ULL;
    Child owner("hold", key);
    ASSERT_TRUE(owner.started());
    ASSERT_TRUE(waitForOwner(key));
    owner.kill();
    EXPECT_EQ(owner.wait(), 3);
    SingleInstance next;
    EXPECT_EQ(next.tryAcquire(key, 0), InstanceClaim::owned);
}

// BRICKWALD_LAUNCHER_WAIT's wait: the new launcher gets the key once the old one is killed.
TEST(SingleInstanceWindows, StartedByALauncherWaitsForTheOldOne) {
    constexpr std::uint64_t key = 0x19c0000000000003ULL;
    Child old("hold", key);
    ASSERT_TRUE(old.started());
    ASSERT_TRUE(waitForOwner(key));
    std::thread ending([&old] {
        std::this_thread::sleep_for(500ms);
        old.kill();
    });
    SingleInstance fresh;
    EXPECT_EQ(fresh.tryAcquire(key, 20), InstanceClaim::owned);
    ending.join();
    EXPECT_TRUE(platform::askRunningToShow(key));
    EXPECT_TRUE(waitForShow(fresh));
}

TEST(SingleInstanceWindows, DifferentKeysSideBySide) {
    SingleInstance a;
    SingleInstance b;
    EXPECT_EQ(a.tryAcquire(0x19c0000000000004ULL, 0), InstanceClaim::owned);
    EXPECT_EQ(b.tryAcquire(0x19c0000000000005ULL, 0), InstanceClaim::owned);
    EXPECT_TRUE(platform::askRunningToShow(0x19c0000000000005ULL));
    EXPECT_TRUE(waitForShow(b));
    EXPECT_FALSE(a.pollShowRequest());
}

// The id a second launcher allows to take the foreground: published by whichever process owns
// the key, for as long as it owns it.
TEST(SingleInstanceWindows, TheOwnerPublishesItsProcessIdWhileItOwnsTheKey) {
    constexpr std::uint64_t key = 0x19c0000000000007ULL;
    EXPECT_EQ(platform::runningInstanceProcess(key), 0u);
    {
        SingleInstance mine;
        ASSERT_EQ(mine.tryAcquire(key, 0), InstanceClaim::owned);
        EXPECT_EQ(platform::runningInstanceProcess(key), ::GetCurrentProcessId());
        EXPECT_TRUE(platform::askRunningToShow(key));
        EXPECT_TRUE(waitForShow(mine));
    }
    EXPECT_EQ(platform::runningInstanceProcess(key), 0u);

    Child owner("hold", key);
    ASSERT_TRUE(owner.started());
    ASSERT_TRUE(waitForOwner(key));
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (platform::runningInstanceProcess(key) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(platform::runningInstanceProcess(key), owner.id());
    owner.kill();
    EXPECT_EQ(owner.wait(), 3);
    EXPECT_EQ(platform::runningInstanceProcess(key), 0u);
}

// Another kind of object under the mutex's name: no mutex can be made, and the launcher runs
// without the guard rather than not at all.
TEST(SingleInstanceWindows, ANameThatCannotBeAMutexRunsUnguarded) {
    constexpr std::uint64_t key = 0x19c0000000000006ULL;
    HANDLE squatter = ::CreateEventW(nullptr, TRUE, FALSE, mutexName(key).c_str());
    ASSERT_NE(squatter, nullptr);
    SingleInstance owner;
    EXPECT_EQ(owner.tryAcquire(key, 0), InstanceClaim::unguarded);
    EXPECT_FALSE(owner.pollShowRequest());
    ::CloseHandle(squatter);
}

}  // namespace
}  // namespace launcher
