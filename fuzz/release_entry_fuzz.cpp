// parseReleaseEntry reads signed entries and the entries of installed versions: no crash, and
// what it accepts keeps every rule it promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/version.h"
#include "release/release_entry.h"

namespace {

// Aborts in every build type, unlike assert, which NDEBUG removes, so the fuzzer records the
// failing input as a crash.
void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace launcher;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Release release;
    std::string error;
    if (!parseReleaseEntry(text, release, &error)) {
        // A refusal must come with a reason; the release is not looked at after one.
        check(!error.empty());
        return 0;
    }
    check(release.kind == "game" || release.kind == "launcher");
    check(release.channel == "release" || release.channel == "snapshot");
    check(isValidVersion(release.version));
    check(release.commit.size() <= 64 && release.title.size() <= 200);
    check(release.notes.size() <= 32768);
    // The shortest form, YYYY-MM-DDTHH:MM:SSZ, has 20 characters. This bound also keeps back()
    // below off an empty string.
    check(release.releasedAt.size() >= 20 && release.releasedAt.size() <= 40);
    check(release.releasedAt.back() == 'Z');
    check(release.protocol >= 0 && release.protocol <= 1000000);
    for (const auto& [platform, file] : release.files) {
        check(!platform.empty() && platform.size() <= 32);
        // Refusing a leading dot rules out "." and ".." too; the empty test comes first so that
        // name[0] is a real character.
        check(!file.name.empty() && file.name.size() <= 128 && file.name[0] != '.');
        check(file.name.find('/') == std::string::npos);
        // The upper bound is 2 GiB inclusive, shifted in 64 bits because 1 << 31 does not fit a
        // 32-bit int.
        check(file.size >= 1 && file.size <= (std::uint64_t{1} << 31));
    }
    // The order functions take any valid version.
    check(compareVersions(release.version, release.version) == 0);
    // The result is dropped: this call only has to survive the version.
    legacyProtocol(release.version);
    return 0;
}
