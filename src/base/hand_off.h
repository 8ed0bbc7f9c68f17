// Work handed from one thread to a worker thread of its own through a fixed set of items (blocks
// of bytes, say) that go round: the producer fills the current item and hands it over, the worker
// works through the handed-over items in order, clears each and gives it back. The producer waits
// only when every item is handed over and not yet worked, so memory stays bounded and the two
// threads overlap.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace launcher {

template <class Item>
class HandOff {
public:
    // `work` runs on the worker thread for each item handed over, in order; it leaves the item
    // ready to be filled again. `items` is the number of items (at least 2).
    HandOff(std::size_t items, std::function<void(Item&)> work) : work_(std::move(work)) {
        current_ = std::make_unique<Item>();
        for (std::size_t i = 1; i < items; ++i)
            free_.push_back(std::make_unique<Item>());
        thread_ = std::thread([this] { run(); });
    }
    // Works through what was handed over, then stops the thread.
    ~HandOff() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    HandOff(const HandOff&) = delete;
    HandOff& operator=(const HandOff&) = delete;

    // The item the producer fills.
    Item& current() { return *current_; }
    // Hands the current item to the worker and takes a free one (waiting for it if need be).
    void handOver() {
        std::unique_lock lock(mutex_);
        queue_.push_back(std::move(current_));
        changed_.notify_all();
        changed_.wait(lock, [this] { return !free_.empty(); });
        current_ = std::move(free_.back());
        free_.pop_back();
    }
    // Waits until every item handed over is worked. What `work` wrote is then visible here.
    void drain() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
    }

private:
    void run() {
        while (true) {
            std::unique_ptr<Item> item;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (queue_.empty()) return;  // stopping, and everything worked
                item = std::move(queue_.front());
                queue_.erase(queue_.begin());
                busy_ = true;
            }
            work_(*item);
            {
                std::lock_guard lock(mutex_);
                free_.push_back(std::move(item));
                busy_ = false;
            }
            changed_.notify_all();
        }
    }

    std::function<void(Item&)> work_;
    std::unique_ptr<Item> current_;  // the producer's
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::unique_ptr<Item>> queue_;  // handed over, oldest first
    std::vector<std::unique_ptr<Item>> free_;
    bool stopping_ = false;
    bool busy_ = false;   // the worker holds an item taken off the queue
    std::thread thread_;  // last: it uses the members above
};

}  // namespace launcher
