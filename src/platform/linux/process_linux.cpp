// Child processes on Linux.
//
// Implemented: posix_spawn with an argument list and a full environment, the working directory
// changed in the child (posix_spawn_file_actions_addchdir_np), standard input from /dev/null,
// standard output and error into one non-blocking close-on-exec pipe (or /dev/null), every other
// descriptor closed in the child (posix_spawn_file_actions_addclosefrom_np), a new session
// (POSIX_SPAWN_SETSID), default signal dispositions and an empty signal mask in the child,
// waitpid(WNOHANG) for the end, 128 + signal for a process ended by a signal.
// Left out: killing the child (the launcher never stops the game).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/linux/spawn_session.h"
#include "platform/process.h"

extern char** environ;

namespace launcher::platform {

struct ChildProcess::Native {
    pid_t pid = -1;
    int outputFd = -1;
    bool ended = false;
    int exitCode = 0;
};

namespace {

class SpawnActions {
public:
    SpawnActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
    ~SpawnActions() {
        if (ok_) posix_spawn_file_actions_destroy(&actions_);
    }
    posix_spawn_file_actions_t* get() { return &actions_; }
    bool ok() const { return ok_; }

private:
    posix_spawn_file_actions_t actions_;
    bool ok_ = false;
};

class SpawnAttributes {
public:
    SpawnAttributes() { ok_ = posix_spawnattr_init(&attributes_) == 0; }
    ~SpawnAttributes() {
        if (ok_) posix_spawnattr_destroy(&attributes_);
    }
    posix_spawnattr_t* get() { return &attributes_; }
    bool ok() const { return ok_; }

private:
    posix_spawnattr_t attributes_;
    bool ok_ = false;
};

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::start(const ProcessSpec& spec, std::string& error) {
    if (spec.args.empty() || spec.args[0].empty()) {
        error = "No program to start";
        return nullptr;
    }
    SpawnActions actions;
    SpawnAttributes attributes;
    if (!actions.ok() || !attributes.ok()) {
        error = std::strerror(ENOMEM);
        return nullptr;
    }

    int pipeFds[2] = {-1, -1};
    if (spec.captureOutput && ::pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    auto closePipe = [&pipeFds] {
        for (int& fd : pipeFds) {
            if (fd >= 0) ::close(fd);
            fd = -1;
        }
    };

    int rc = posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
    if (rc == 0) {
        if (spec.captureOutput) {
            // dup2 clears close-on-exec on the copies 1 and 2 only.
            rc = posix_spawn_file_actions_adddup2(actions.get(), pipeFds[1], 1);
            if (rc == 0) rc = posix_spawn_file_actions_adddup2(actions.get(), pipeFds[1], 2);
        } else {
            rc = posix_spawn_file_actions_addopen(actions.get(), 1, "/dev/null", O_WRONLY, 0);
            if (rc == 0) rc = posix_spawn_file_actions_adddup2(actions.get(), 1, 2);
        }
    }
    // Nothing else of the launcher's reaches the game, close-on-exec or not.
    if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(actions.get(), 3);
    if (rc == 0 && !spec.workingDirectory.empty()) {
        rc = posix_spawn_file_actions_addchdir_np(actions.get(), spec.workingDirectory.c_str());
    }

    if (rc == 0) rc = setNewSessionAttributes(attributes.get());
    if (rc != 0) {
        closePipe();
        error = std::strerror(rc);
        return nullptr;
    }

    std::vector<char*> argv;
    for (const std::string& arg : spec.args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : spec.environment) {
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);

    pid_t pid = -1;
    rc = posix_spawn(&pid, spec.args[0].c_str(), actions.get(), attributes.get(), argv.data(),
                     envp.data());
    if (rc != 0) {
        closePipe();
        error = std::strerror(rc);
        return nullptr;
    }

    auto native = std::make_unique<Native>();
    native->pid = pid;
    if (spec.captureOutput) {
        ::close(pipeFds[1]);
        native->outputFd = pipeFds[0];
        int flags = ::fcntl(native->outputFd, F_GETFL);
        if (flags >= 0) ::fcntl(native->outputFd, F_SETFL, flags | O_NONBLOCK);
    }
    return std::unique_ptr<ChildProcess>(new ChildProcess(std::move(native)));
}

ChildProcess::ChildProcess(std::unique_ptr<Native> native) : native_(std::move(native)) {}

ChildProcess::~ChildProcess() {
    if (native_->outputFd >= 0) ::close(native_->outputFd);
}

ReadResult ChildProcess::readOutput(std::string& out, std::size_t maximum) {
    if (native_->outputFd < 0) return ReadResult::finished;
    if (maximum == 0) return ReadResult::noData;
    std::size_t had = out.size();
    out.resize(had + maximum);
    ssize_t got;
    do {
        got = ::read(native_->outputFd, out.data() + had, maximum);
    } while (got < 0 && errno == EINTR);
    if (got > 0) {
        out.resize(had + static_cast<std::size_t>(got));
        return ReadResult::data;
    }
    out.resize(had);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return ReadResult::noData;
    // End of file, or a read error that will not go away: the pipe is done.
    ::close(native_->outputFd);
    native_->outputFd = -1;
    return ReadResult::finished;
}

bool ChildProcess::hasEnded(int& exitCode) {
    if (!native_->ended) {
        int status = 0;
        pid_t got;
        do {
            got = ::waitpid(native_->pid, &status, WNOHANG);
        } while (got < 0 && errno == EINTR);
        if (got == 0) return false;
        native_->ended = true;
        if (got < 0) {
            native_->exitCode = -1;  // already reaped elsewhere: the status is lost
        } else if (WIFEXITED(status)) {
            native_->exitCode = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            native_->exitCode = 128 + WTERMSIG(status);
        } else {
            native_->exitCode = -1;
        }
    }
    exitCode = native_->exitCode;
    return true;
}

long ChildProcess::id() const {
    return static_cast<long>(native_->pid);
}

std::vector<std::string> currentEnvironment() {
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry)
        entries.emplace_back(*entry);
    return entries;
}

void removeEnvironmentVariable(const char* name) {
    ::unsetenv(name);
}

}  // namespace launcher::platform
