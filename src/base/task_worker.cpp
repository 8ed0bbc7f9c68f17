/*
 * Runs jobs on a thread started by the first post and hands their results to the thread that calls
 * runCompletions. A job's returned completion goes into completions_, where beginFrame marks how
 * many leading entries the next runCompletions takes. mutex_ guards both queues, the counters and
 * the stop flag, but jobs and completions run without it. Stopping is final, as stopping_ is never
 * cleared.
 */
#include "base/task_worker.h"

#include <utility>
#include <vector>

namespace launcher {

TaskWorker::TaskWorker() = default;

TaskWorker::~TaskWorker() {
    stop();
}

void TaskWorker::post(Job job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        jobs_.push_back(std::move(job));
    }
    // Only the UI thread posts, so only it starts (and stops) the thread.
    if (!thread_.joinable()) thread_ = std::thread([this] { threadMain(); });
    wake_.notify_one();
}

void TaskWorker::beginFrame() {
    std::lock_guard lock(mutex_);
    due_ = completions_.size();
}

std::size_t TaskWorker::runCompletions() {
    std::vector<Completion> taken;
    {
        std::lock_guard lock(mutex_);
        taken.reserve(due_);
        // Completions join at the back and leave only here or in stop, which zeroes due_, so the
        // first due_ entries still exist. With due_ at 2 and a third added since, two are taken
        // and one waits.
        for (std::size_t i = 0; i < due_; ++i) {
            taken.push_back(std::move(completions_.front()));
            completions_.pop_front();
        }
        due_ = 0;
    }
    for (Completion& completion : taken) {
        if (completion) completion();
    }
    return taken.size();
}

bool TaskWorker::busy() const {
    std::lock_guard lock(mutex_);
    return !jobs_.empty() || running_ > 0 || !completions_.empty();
}

void TaskWorker::stop() {
    std::deque<Job> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(jobs_);
    }
    wake_.notify_all();
    // Queued jobs are destroyed outside the lock: their captures may be large or own resources.
    dropped.clear();
    if (thread_.joinable()) thread_.join();
    // Declared outside the locked block, so the completions are destroyed after the mutex is
    // released.
    std::deque<Completion> unrun;
    {
        std::lock_guard lock(mutex_);
        unrun.swap(completions_);
        due_ = 0;
    }
}

void TaskWorker::threadMain() {
    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            ++running_;
        }
        Completion completion = job ? job() : Completion{};
        // The job's captures go before the completion is published.
        job = nullptr;
        {
            std::lock_guard lock(mutex_);
            // Publishing and the decrement share one lock, so busy() sees no gap between a running
            // job and its waiting completion.
            completions_.push_back(std::move(completion));
            --running_;
        }
    }
}

void AppWorkers::beginFrame() {
    general.beginFrame();
    signIn.beginFrame();
    installs.beginFrame();
}

std::size_t AppWorkers::runCompletions() {
    std::size_t count = general.runCompletions();
    count += signIn.runCompletions();
    count += installs.runCompletions();
    return count;
}

void AppWorkers::stopAll() {
    signIn.stop();
    installs.stop();
    general.stop();
}

CancelFlag makeCancelFlag() {
    return std::make_shared<std::atomic<bool>>(false);
}

bool raiseCancel(const CancelFlag& flag) {
    // The exchange returns the former value: false on the first call, true on a second.
    return flag ? flag->exchange(true) : false;
}

bool isCancelled(const CancelFlag& flag) {
    return flag && flag->load();
}

}  // namespace launcher
