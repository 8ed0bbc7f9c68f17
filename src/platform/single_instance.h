// One launcher per data folder.
//
// The folder is named by its instance key (instanceKey of the data folder). The first launcher
// on a key owns it for its whole run; a second one finds it busy and asks the owner to show and
// raise its window. On Linux: an flock on "<runtime dir>/brickwald-<key>.lock" and a unix-domain
// socket "brickwald-<key>.sock" beside it on which the owner listens (runtime dir: a folder only
// this user can write in: $XDG_RUNTIME_DIR, else ~/.cache/brickwald-launcher, never the shared
// temporary folder; <key>: 16 lower-case hex digits).
#pragma once

#include <cstdint>
#include <memory>

namespace launcher::platform {

enum class InstanceClaim {
    owned,     // this launcher is the only one on the key
    busy,      // another launcher owns the key
    unguarded  // the guard could not be set up: run without it (and without show requests)
};

class SingleInstance {
public:
    SingleInstance();
    // Gives up the key (the lock and the socket). Started programs never hold it.
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Claims the key; with waitSeconds above 0, a busy key is tried again until that many
    // seconds have passed (a launcher started by a launcher waits for the old one to end).
    // Call once.
    InstanceClaim tryAcquire(std::uint64_t key, int waitSeconds);

    // True when another launcher has asked this one to show its window since the last call.
    // Never blocks; meant to be called once per frame.
    bool pollShowRequest();

    struct Native;

private:
    std::unique_ptr<Native> native_;
};

// Asks the launcher owning the key to show and raise its window. False when nobody listens. On
// Windows it first allows the owner to take the foreground, which Windows otherwise refuses it.
bool askRunningToShow(std::uint64_t key);

}  // namespace launcher::platform
