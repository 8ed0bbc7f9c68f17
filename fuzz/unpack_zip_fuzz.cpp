// unpackZip takes hostile zip files: no crash, nothing written outside the unpack folder, no
// link or special file made.
#include "unpack_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    launcher::fuzzing::unpackInput(data, size, "input.zip");
    return 0;
}
