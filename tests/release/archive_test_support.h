// Helpers for the archive tests: running the real archive tools with argument lists (Linux only:
// the Windows build's tests read archives made on the build host), gzip and tar bytes for the
// cases no tool makes, and the check that an unpacking stayed in its folder.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "release/archive.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace launcher::testing {

#ifndef _WIN32
// Runs a program found on PATH with these arguments in `folder`; true when it exits with 0.
// Its standard output is discarded.
inline bool runTool(const std::vector<std::string>& args, const std::filesystem::path& folder) {
    return runProgram(args, {.folder = folder, .outputPath = kDiscard}) == 0;
}

// Runs a Python program (Debian's interpreter, which has every standard module) in `folder`.
inline bool runPython(const std::string& program, const std::filesystem::path& folder,
                      const std::vector<std::string>& args = {}) {
    std::vector<std::string> all{"/usr/bin/python3", "-c", program};
    all.insert(all.end(), args.begin(), args.end());
    return runTool(all, folder);
}
#endif

// One gzip member around `data`, by zlib.
inline std::string gzipBytes(const std::string& data) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, data.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A ustar header block. `size` goes into the size field as octal unless `sizeField` is given.
inline std::string tarHeader(const std::string& name, char type, std::uint64_t size,
                             const std::string& sizeField = "") {
    std::string block(512, '\0');
    block.replace(0, std::min<std::size_t>(name.size(), 100), name.substr(0, 100));
    std::snprintf(block.data() + 100, 8, "%07o", 0644);
    std::snprintf(block.data() + 108, 8, "%07o", 1000);
    std::snprintf(block.data() + 116, 8, "%07o", 1000);
    if (sizeField.empty()) {
        std::snprintf(block.data() + 124, 12, "%011llo", static_cast<unsigned long long>(size));
    } else {
        block.replace(124, sizeField.size(), sizeField);
    }
    std::snprintf(block.data() + 136, 12, "%011o", 0);
    block[156] = type;
    block.replace(257, 8,
                  std::string("ustar\0"
                              "00",
                              8));
    block.replace(148, 8, "        ");
    unsigned sum = 0;
    for (unsigned char c : block)
        sum += c;
    std::snprintf(block.data() + 148, 8, "%06o", sum);
    block[155] = ' ';
    return block;
}

// A member: header, data and padding.
inline std::string tarMember(const std::string& name, char type, const std::string& data) {
    std::string member = tarHeader(name, type, data.size()) + data;
    member.append((512 - data.size() % 512) % 512, '\0');
    return member;
}

inline std::string tarEnd() {
    return std::string(1024, '\0');
}

// Checks that everything under `root` lies in `folder` and that no symbolic link, device or
// FIFO exists there.
inline void expectContained(const std::filesystem::path& root,
                            const std::filesystem::path& folder) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        ASSERT_FALSE(ec) << ec.message();
        const std::filesystem::path& path = it->path();
        std::filesystem::path relative = path.lexically_relative(folder);
        EXPECT_TRUE(path == folder || (!relative.empty() && *relative.begin() != ".."))
            << "outside the unpack folder: " << path;
        auto type = it->symlink_status().type();
        EXPECT_TRUE(type == std::filesystem::file_type::regular ||
                    type == std::filesystem::file_type::directory)
            << "not a plain file or folder: " << path;
    }
}

// A temporary root holding only the unpack folder "out"; archives are made elsewhere.
class UnpackPlace {
public:
    UnpackPlace() { std::filesystem::create_directory(out()); }
    std::filesystem::path out() const { return root_ / "out"; }
    const std::filesystem::path& root() const { return root_.path(); }
    // Empties the unpack folder for another run.
    void reset() {
        std::filesystem::remove_all(out());
        std::filesystem::create_directory(out());
    }
    // Unpacks and, when it fails, checks that nothing escaped.
    bool unpack(const std::filesystem::path& archive, std::string& error,
                const UnpackLimits& limits = gameUnpackLimits()) {
        reset();
        error.clear();
        bool ok = unpackArchive(archive, out(), error, limits);
        expectContained(root(), out());
        return ok;
    }

private:
    TempDir root_;
};

// A raised cancel flag stops the unpacking of `archive` with "Cancelled"; lowered again, the same
// archive unpacks.
inline void expectCancelStopsTheUnpacking(UnpackPlace& place,
                                          const std::filesystem::path& archive) {
    std::atomic<bool> cancel{true};
    UnpackLimits limits = gameUnpackLimits();
    limits.cancel = &cancel;
    std::string error;
    EXPECT_FALSE(place.unpack(archive, error, limits));
    EXPECT_EQ(error, "Cancelled");
    cancel = false;
    EXPECT_TRUE(place.unpack(archive, error, limits)) << error;
}

// Relative path -> content of every file under `folder`, and "/" + path for folders.
inline std::map<std::string, std::string> treeOf(const std::filesystem::path& folder) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        std::string relative = entry.path().lexically_relative(folder).generic_string();
        if (entry.is_directory())
            tree["/" + relative] = "";
        else
            tree[relative] = readFile(entry.path());
    }
    return tree;
}

}  // namespace launcher::testing
