// trimWorkingSet against the kernel's own count of a mapping's resident pages: a file mapped and
// read is handed back, stays readable with the same bytes, and written memory keeps its contents.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/free_memory.h"
#include "support/temp_dir.h"

namespace launcher::platform {
namespace {

// The resident size in KiB of the mapping that starts at `start`, from /proc/self/smaps; -1 when
// it is not there.
long residentKiB(const void* start) {
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    const auto wanted = reinterpret_cast<std::uintptr_t>(start);
    bool inside = false;
    while (std::getline(smaps, line)) {
        unsigned long long from = 0, to = 0;
        // A mapping's first line starts "start-end "; its fields start with a name and a colon.
        if (std::sscanf(line.c_str(), "%llx-%llx ", &from, &to) == 2) {
            inside = from == wanted;
            continue;
        }
        if (inside && line.rfind("Rss:", 0) == 0) return std::stol(line.substr(4));
    }
    return -1;
}

TEST(TrimWorkingSet, AMappedFileIsHandedBackAndReadsTheSameAfterwards) {
    constexpr std::size_t kBytes = 8 << 20;
    testing::TempDir dir;
    const std::string path = (dir / "pages.bin").string();
    {
        std::vector<char> bytes(kBytes);
        for (std::size_t i = 0; i < kBytes; ++i)
            bytes[i] = static_cast<char>(i * 131 + i / 4096);
        std::ofstream(path, std::ios::binary).write(bytes.data(), kBytes);
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    void* mapped = ::mmap(nullptr, kBytes, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    ASSERT_NE(mapped, MAP_FAILED);
    const auto* file = static_cast<const unsigned char*>(mapped);
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < kBytes; i += 64)
        sum += file[i];
    // Memory the process wrote: it must keep what was written.
    std::vector<std::uint32_t> written(1 << 20);
    for (std::size_t i = 0; i < written.size(); ++i)
        written[i] = static_cast<std::uint32_t>(i * 2654435761u);

    const long before = residentKiB(mapped);
    ASSERT_GE(before, 7 * 1024) << "the file's pages were not all resident after reading them";
    std::string error;
    if (!trimWorkingSet(error)) {
        ::munmap(mapped, kBytes);
        GTEST_SKIP() << error;  // a kernel before 5.4
    }
    EXPECT_TRUE(error.empty());
    const long after = residentKiB(mapped);
    EXPECT_LT(after, before / 4) << before << " KiB before, " << after << " KiB after";

    std::uint64_t again = 0;
    for (std::size_t i = 0; i < kBytes; i += 64)
        again += file[i];
    EXPECT_EQ(again, sum);
    for (std::size_t i = 0; i < written.size(); ++i) {
        ASSERT_EQ(written[i], static_cast<std::uint32_t>(i * 2654435761u)) << i;
    }
    ::munmap(mapped, kBytes);
}

TEST(PopulatePages, MakesFreshMemoryResidentWithoutChangingIt) {
    // A fresh anonymous mapping has no resident page; populated, all of it is, and it still
    // reads as zeros (nothing was written).
    constexpr std::size_t kBytes = 64 * 4096;
    void* fresh =
        ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(fresh, MAP_FAILED);
    // Its pages the kernel holds (the mapping may have merged with a neighbour, whose pages
    // smaps would count too).
    const auto residentPages = [fresh] {
        std::vector<unsigned char> resident(kBytes / 4096);
        if (::mincore(fresh, kBytes, resident.data()) != 0) return std::size_t{0};
        return static_cast<std::size_t>(
            std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }));
    };
    EXPECT_EQ(residentPages(), 0u);
    // From inside its first page, as a surface's pixels start.
    populatePages(static_cast<std::uint8_t*>(fresh) + 100, kBytes - 100);
    EXPECT_EQ(residentPages(), kBytes / 4096);
    const auto* bytes = static_cast<const std::uint8_t*>(fresh);
    EXPECT_TRUE(std::all_of(bytes, bytes + kBytes, [](std::uint8_t b) { return b == 0; }));
    ::munmap(fresh, kBytes);
}

}  // namespace
}  // namespace launcher::platform
