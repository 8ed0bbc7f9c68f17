// Background workers and the records shared between the UI thread and their jobs.
//
// A TaskWorker runs jobs one at a time, in posting order, on its own thread. A job captures
// copies of what it needs and returns a completion: a closure the UI thread runs later through
// runCompletions, which is the only place a job's result reaches the application's state.
//
// Frames: the UI thread calls beginFrame() on every worker when a frame begins and
// runCompletions() later in that frame. runCompletions only runs completions that were queued
// before that frame's beginFrame(), so a completion never runs in the frame during which its
// job finished (at the earliest in the next one).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace launcher {

// Runs on the UI thread; may be empty.
using Completion = std::function<void()>;
// Runs on a worker thread; never touches the application, returns what the UI thread applies.
using Job = std::function<Completion()>;

class TaskWorker {
public:
    // Starts no thread: the first job posted starts it, so that workers made early leave the
    // process with a single thread until they have work (see LauncherApp::openWindow).
    TaskWorker();
    // Same as stop().
    ~TaskWorker();
    TaskWorker(const TaskWorker&) = delete;
    TaskWorker& operator=(const TaskWorker&) = delete;

    // Queues a job behind the others and wakes the thread, starting it the first time; a failure
    // to start it throws std::system_error (fatal). UI thread only. Ignored once stopped.
    void post(Job job);

    // Marks the start of a frame: completions queued so far become due.
    void beginFrame();

    // Runs the due completions in the order their jobs finished, outside the lock. Returns how
    // many were taken (empty completions count). UI thread only.
    std::size_t runCompletions();

    // True while a job is queued or running or a completion waits to be run.
    bool busy() const;

    // Drops the queued jobs, waits for the running job to return and ends the thread. Completions
    // still queued, including the running job's, are destroyed unrun. Safe to call twice.
    void stop();

private:
    void threadMain();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::deque<Completion> completions_;
    std::size_t due_ = 0;  // leading entries of completions_ queued before the last beginFrame
    int running_ = 0;      // jobs taken but not finished: 0 or 1
    bool stopping_ = false;
    std::thread thread_;
};

// The launcher's three workers. Declared in construction order (general, installs, signIn), so
// destruction stops signIn, then installs, then general, each after its running job returns.
struct AppWorkers {
    TaskWorker general;   // news, manifests, token refresh, sign-out, certificate, skins
    TaskWorker installs;  // game installs and the launcher's own update
    TaskWorker signIn;    // the browser sign-in, which waits for minutes

    void beginFrame();
    // Runs the due completions of general, then signIn, then installs. Returns how many ran.
    std::size_t runCompletions();
    // Stops signIn, installs, general in that order.
    void stopAll();
};

// A cancel flag shared by the UI thread and one job. Raising it is the only way to stop a job,
// which polls it; nothing is interrupted from outside.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;
CancelFlag makeCancelFlag();
// Raises the flag (atomic exchange to true). Returns whether it was already raised. Null is
// ignored.
bool raiseCancel(const CancelFlag& flag);
bool isCancelled(const CancelFlag& flag);

}  // namespace launcher
