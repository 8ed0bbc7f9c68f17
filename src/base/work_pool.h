// A few threads working through a bounded queue of independent jobs, in any order (the members of
// a zip archive, say). Threads start as jobs arrive, up to a maximum, so a small batch costs no
// more threads than it has jobs. post() waits while the queue is full: the memory that queued
// jobs hold (an open file each, say) stays bounded however many jobs there are.
//
// Each job is told which thread runs it (0 to maxThreads - 1), so that it can use state of that
// thread's own (a reader, a buffer) without locking.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace launcher {

class WorkPool {
public:
    using Job = std::function<void(std::size_t thread)>;

    // `maxThreads` and `maxQueued` are at least 1.
    WorkPool(std::size_t maxThreads, std::size_t maxQueued)
        : maxThreads_(std::max<std::size_t>(maxThreads, 1)),
          maxQueued_(std::max<std::size_t>(maxQueued, 1)) {}
    // Runs every job posted, then ends the threads.
    ~WorkPool() {
        {
            std::unique_lock lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    std::size_t maxThreads() const { return maxThreads_; }

    // Queues a job, first waiting while `maxQueued` jobs wait for a thread. A failure to start a
    // thread throws std::system_error (fatal, as for every worker of the program).
    void post(Job job) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return queue_.size() < maxQueued_; });
        queue_.push_back(std::move(job));
        if (idle_ < queue_.size() && threads_.size() < maxThreads_) {
            const std::size_t index = threads_.size();
            threads_.emplace_back([this, index] { run(index); });
        }
        lock.unlock();
        changed_.notify_all();
    }

    // Waits until every job posted so far has run. What the jobs wrote is then visible here.
    void wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
    }

private:
    void run(std::size_t index) {
        std::unique_lock lock(mutex_);
        while (true) {
            ++idle_;
            changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            --idle_;
            if (queue_.empty()) return;  // stopping, and every job ran
            Job job = std::move(queue_.front());
            queue_.pop_front();
            ++running_;
            lock.unlock();
            changed_.notify_all();  // room in the queue
            job(index);
            job = nullptr;  // what it holds goes before wait() returns
            lock.lock();
            --running_;
            changed_.notify_all();  // for wait()
        }
    }

    const std::size_t maxThreads_;
    const std::size_t maxQueued_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    std::size_t idle_ = 0;     // threads waiting for a job
    std::size_t running_ = 0;  // jobs taken off the queue and not finished
    bool stopping_ = false;
    std::vector<std::thread> threads_;  // last: they use the members above
};

}  // namespace launcher
