// Single instance on Linux.
//
// Implemented: an exclusive flock on the lock file (opened close-on-exec and without following
// links, so no started program keeps it and a planted link is refused), a listening unix-domain
// socket beside it (mode 0600) whose connections carry "show\n", and the client side that
// connects and sends it. The lock file is never removed: removing it would let two launchers
// lock two different files of the same name. The socket is removed by its owner on exit and
// replaced on start (only the lock owner touches it). Both live in a folder only this user can
// write in ($XDG_RUNTIME_DIR, else ~/.cache/brickwald-launcher), never the shared /tmp.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/environment.h"
#include "platform/single_instance.h"

namespace launcher::platform {

namespace {

// True when `folder` is a real folder (not a link) of this user's that nobody else can write in:
// nobody else can then make, hold or replace the lock file and the socket there.
bool isPrivateFolder(const std::filesystem::path& folder) {
    struct stat info;
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 022) == 0;
}

// Where the lock and the socket live: $XDG_RUNTIME_DIR, else the user's cache folder
// ($XDG_CACHE_HOME or ~/.cache) / "brickwald-launcher", made owner-only. Never the shared
// temporary folder, where another user could hold the lock first. Empty when there is no such
// place (the launcher then runs without the guard).
std::filesystem::path runtimeFolder() {
    std::optional<std::string> runtime = environmentVariable("XDG_RUNTIME_DIR");
    if (runtime && !runtime->empty() && isPrivateFolder(*runtime)) return *runtime;

    std::filesystem::path cache;
    if (std::optional<std::string> xdg = environmentVariable("XDG_CACHE_HOME");
        xdg && !xdg->empty() && (*xdg)[0] == '/') {
        cache = *xdg;
    } else if (std::optional<std::string> home = environmentVariable("HOME");
               home && !home->empty() && (*home)[0] == '/') {
        cache = std::filesystem::path(*home) / ".cache";
    } else {
        return {};
    }
    std::error_code ec;
    std::filesystem::create_directories(cache, ec);
    const std::filesystem::path folder = cache / "brickwald-launcher";
    ::mkdir(folder.c_str(), 0700);
    return isPrivateFolder(folder) ? folder : std::filesystem::path();
}

std::string keyName(std::uint64_t key, const char* suffix) {
    char name[64];
    std::snprintf(name, sizeof name, "brickwald-%016llx%s", static_cast<unsigned long long>(key),
                  suffix);
    return name;
}

bool socketAddress(const std::filesystem::path& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const std::string& native = path.native();
    if (native.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, native.c_str(), native.size() + 1);
    return true;
}

constexpr char kShowMessage[] = "show\n";
constexpr std::size_t kShowLength = sizeof kShowMessage - 1;

struct Pending {
    int fd = -1;
    std::string received;
};

}  // namespace

struct SingleInstance::Native {
    int lockFd = -1;
    int listenFd = -1;
    std::filesystem::path socketPath;
    std::vector<Pending> pending;  // accepted connections whose message is not complete yet

    void openListener() {
        sockaddr_un address;
        if (!socketAddress(socketPath, address)) return;
        // Left over by a launcher that did not end cleanly: we hold the lock, so it is stale.
        ::unlink(socketPath.c_str());
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return;
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::chmod(socketPath.c_str(), 0600) != 0 || ::listen(fd, 8) != 0) {
            ::close(fd);
            ::unlink(socketPath.c_str());
            return;
        }
        listenFd = fd;
    }
};

SingleInstance::SingleInstance() : native_(std::make_unique<Native>()) {}

SingleInstance::~SingleInstance() {
    for (Pending& p : native_->pending)
        ::close(p.fd);
    if (native_->listenFd >= 0) {
        ::close(native_->listenFd);
        ::unlink(native_->socketPath.c_str());
    }
    if (native_->lockFd >= 0) ::close(native_->lockFd);  // releases the flock
}

InstanceClaim SingleInstance::tryAcquire(std::uint64_t key, int waitSeconds) {
    if (native_->lockFd >= 0) return InstanceClaim::owned;
    std::filesystem::path folder = runtimeFolder();
    if (folder.empty()) return InstanceClaim::unguarded;
    std::filesystem::path lockPath = folder / keyName(key, ".lock");
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return InstanceClaim::unguarded;

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
    while (true) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
        if (errno != EWOULDBLOCK && errno != EINTR) {
            ::close(fd);
            return InstanceClaim::unguarded;
        }
        if (errno == EWOULDBLOCK && std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            return InstanceClaim::busy;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    native_->lockFd = fd;
    native_->socketPath = folder / keyName(key, ".sock");
    native_->openListener();
    return InstanceClaim::owned;
}

bool SingleInstance::pollShowRequest() {
    Native& n = *native_;
    if (n.listenFd < 0) return false;
    while (true) {
        int fd = ::accept4(n.listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            break;
        }
        n.pending.push_back(Pending{fd, {}});
    }
    bool show = false;
    for (std::size_t i = 0; i < n.pending.size();) {
        Pending& p = n.pending[i];
        bool done = false;
        char buffer[16];
        while (p.received.size() < kShowLength) {
            ssize_t got = ::read(p.fd, buffer, sizeof buffer);
            if (got > 0) {
                p.received.append(buffer, static_cast<std::size_t>(got));
            } else if (got < 0 && errno == EINTR) {
                continue;
            } else {
                done = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
                break;
            }
        }
        if (p.received.size() >= kShowLength) {
            show = show || p.received.compare(0, kShowLength, kShowMessage) == 0;
            done = true;
        }
        if (done) {
            ::close(p.fd);
            n.pending.erase(n.pending.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    return show;
}

bool askRunningToShow(std::uint64_t key) {
    const std::filesystem::path folder = runtimeFolder();
    sockaddr_un address;
    if (folder.empty() || !socketAddress(folder / keyName(key, ".sock"), address)) return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool sent = false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        sent = ::send(fd, kShowMessage, kShowLength, MSG_NOSIGNAL) ==
               static_cast<ssize_t>(kShowLength);
    }
    ::close(fd);
    return sent;
}

}  // namespace launcher::platform
