// Opening addresses and folders on Linux: xdg-open started with an argument list (never a shell),
// standard input and output from /dev/null, no other descriptor of the launcher's. A small detached
// thread reaps it, so no zombie stays.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/open_external.h"

extern char** environ;

namespace launcher::platform {

bool openWithSystem(const std::string& target, std::string& error) {
    if (target.empty() || target[0] == '-') {
        // xdg-open would read a leading "-" as one of its options.
        error = "not an address or folder";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Nothing else of the launcher's (the sign-in's listening port, connections, files) reaches
    // the opener or the browser it starts, close-on-exec or not.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(target.c_str()), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        error = rc == ENOENT ? "xdg-open is not installed" : std::strerror(rc);
        return false;
    }
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace launcher::platform
