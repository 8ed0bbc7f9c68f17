// Shared by the unpack fuzz targets: writes the input to a file in a private temporary root,
// unpacks it into a fresh folder there, checks that nothing appeared outside that folder and
// that only plain files and folders were made, and cleans up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "release/archive.h"

namespace launcher::fuzzing {

// A temporary root for one run, named once per process; made and removed by each run.
inline const std::filesystem::path& fuzzRoot() {
    static const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                              ("bwfuzz-" + std::to_string(std::random_device{}()));
    return root;
}

inline void checkContained(const std::filesystem::path& root, const std::filesystem::path& input,
                           const std::filesystem::path& out) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) std::abort();
        const std::filesystem::path& path = it->path();
        auto type = it->symlink_status().type();
        if (type != std::filesystem::file_type::regular &&
            type != std::filesystem::file_type::directory) {
            std::fprintf(stderr, "not a plain file or folder: %s\n", path.c_str());
            std::abort();
        }
        if (path == input || path == out) continue;
        std::filesystem::path relative = path.lexically_relative(out);
        if (relative.empty() || *relative.begin() == "..") {
            std::fprintf(stderr, "outside the unpack folder: %s\n", path.c_str());
            std::abort();
        }
    }
}

inline void unpackInput(const std::uint8_t* data, std::size_t size, const char* archiveName) {
    const std::filesystem::path& root = fuzzRoot();
    std::error_code ec;
    std::filesystem::create_directory(root, ec);
    std::filesystem::path input = root / archiveName;
    std::filesystem::path out = root / "out";
    {
        std::ofstream file(input, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::filesystem::create_directory(out, ec);
    // Small limits keep every run quick and the disk use bounded.
    UnpackLimits limits{1 << 20, 4 << 20, 64, {}};
    if (size > 0 && data[0] % 4 == 0) {
        limits.filter = [](std::string_view path) { return path.size() % 2 == 0; };
    }
    std::string error;
    bool ok = unpackArchive(input, out, error, limits);
    if (!ok && error.empty()) std::abort();
    checkContained(root, input, out);
    std::filesystem::remove_all(root, ec);
}

}  // namespace launcher::fuzzing
