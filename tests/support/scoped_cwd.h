// Changes the process's working folder for one scope and puts the old one back at its end.
#pragma once

#include <filesystem>

namespace launcher::testing {

class ScopedCwd {
public:
    explicit ScopedCwd(const std::filesystem::path& path) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~ScopedCwd() { std::filesystem::current_path(old_); }
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

private:
    std::filesystem::path old_;
};

}  // namespace launcher::testing
