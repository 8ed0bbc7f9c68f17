// unpackTarGz takes hostile tar.gz files: no crash, nothing written outside the unpack folder,
// no link or special file made.
//
// Most random bytes never get past the gzip layer, so the input is taken as the inflated tar
// stream when it does not start with the gzip magic, and gzipped here before unpacking.
#include <zlib.h>

#include <vector>

#include "unpack_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size >= 2 && data[0] == 0x1F && data[1] == 0x8B) {
        launcher::fuzzing::unpackInput(data, size, "input.tar.gz");
        return 0;
    }
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return 0;
    std::vector<std::uint8_t> packed(deflateBound(&z, size) + 64);
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    launcher::fuzzing::unpackInput(packed.data(), packed.size(), "input.tgz");
    return 0;
}
