// The launcher's own program and detached starts on Linux.
//
// Implemented: the own path from /proc/self/exe (readlink, growing the buffer); posix_spawn of a
// program with an argument list and an environment, in a new session (POSIX_SPAWN_SETSID), with
// the standard streams inherited, standard input from /dev/null, every other descriptor closed in
// the child, default signal dispositions and an empty signal mask, never waited for (the child
// outlives the launcher, which ends soon after; init reaps it).
// Left out: nothing of the Windows form (window focus rights) has a meaning here.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/spawn_session.h"
#include "platform/self_program.h"

extern char** environ;

namespace launcher::platform {

std::filesystem::path ownProgramPath() {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t got = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (got < 0) return {};
        if (static_cast<std::size_t>(got) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(got));
            return std::filesystem::path(buffer);
        }
        if (buffer.size() >= 65536) return {};
        buffer.resize(buffer.size() * 2);
    }
}

bool canReplaceRunningProgram() {
    return true;
}

bool startDetached(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment,
                   const std::filesystem::path& workingDirectory, std::string& error) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        error = std::strerror(ENOMEM);
        return false;
    }
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        error = std::strerror(ENOMEM);
        return false;
    }
    int rc = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The launcher's lock file and sockets must not live on in the new launcher.
    if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (rc == 0 && !workingDirectory.empty()) {
        rc = posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
    }
    if (rc == 0) rc = setNewSessionAttributes(&attributes);

    const std::string programText = program.string();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(programText.c_str()));
    for (const std::string& arg : arguments)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    if (rc == 0) {
        pid_t pid = -1;
        rc = posix_spawn(&pid, programText.c_str(), &actions, &attributes, argv.data(),
                         environment.empty() ? environ : envp.data());
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        error = std::strerror(rc);
        return false;
    }
    return true;
}

}  // namespace launcher::platform
