// Waits for something another process makes (a file it writes), checking every 20 ms.
#pragma once

#include <chrono>
#include <filesystem>
#include <thread>

namespace launcher::testing {

// True once `path` exists; false when it still does not after `limit`.
inline bool waitFor(const std::filesystem::path& path,
                    std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::filesystem::exists(path);
}

}  // namespace launcher::testing
