// Shared by the Linux process starters: a child in a new session with default signal
// dispositions and an empty signal mask, so it never inherits what the launcher blocks or
// ignores and is not stopped with the launcher's terminal.
#pragma once

#include <signal.h>
#include <spawn.h>

namespace launcher::platform {

// Sets those attributes; 0 or the error number of the failing call.
inline int setNewSessionAttributes(posix_spawnattr_t* attributes) {
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t defaults;
    sigfillset(&defaults);
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    int rc = posix_spawnattr_setsigmask(attributes, &noSignals);
    if (rc == 0) rc = posix_spawnattr_setsigdefault(attributes, &defaults);
    if (rc == 0) {
        rc = posix_spawnattr_setflags(
            attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    return rc;
}

}  // namespace launcher::platform
