// Waits for a state that another thread or process brings about (a connection accepted, a file
// written), checking every 20 ms. The limits are generous: a loaded machine is slow, not wrong.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace launcher::testing {

// True once `done` holds; false when it still does not after `limit`.
inline bool waitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// True once `path` exists; false when it still does not after `limit`.
inline bool waitFor(const std::filesystem::path& path,
                    std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return waitUntil([&] { return std::filesystem::exists(path); }, limit);
}

}  // namespace launcher::testing
