// A temporary folder for one test, removed with everything in it when the test ends.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace launcher::testing {

// Owns a single folder for the lifetime of the object. Copying is deleted because two owners would
// both remove the same folder, the first one while the other still uses it.
class TempDir {
public:
    TempDir() {
        std::random_device random;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            std::filesystem::path candidate =
                std::filesystem::temp_directory_path() / ("bwtest-" + std::to_string(random()));
            // False means the folder was already there, so path_ is set only to a folder this call
            // made, and a taken name leads to another random number. After 100 such misses path_
            // stays empty, which callers can test for.
            if (std::filesystem::create_directory(candidate)) path_ = candidate;
        }
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code form keeps a failed removal from throwing out of the destructor.
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps the bytes as given, and old contents are replaced.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const std::filesystem::path& path) {
    // A missing file reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The permission bits of a file or folder (07777, links followed); 0 when it cannot be read.
inline unsigned fileMode(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.string().c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

}  // namespace launcher::testing
