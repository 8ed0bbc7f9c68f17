// Reading numbers from texts the way the C library's atoi does, without its undefined overflow.
#pragma once

#include <cstdint>
#include <string_view>

namespace launcher {

// Leading blanks (space, tab, CR, LF, vertical tab, form feed) are skipped, then an optional "+"
// or "-", then the decimal digits up to the first other byte. No digits gives 0. Values beyond
// the int32 range saturate at its ends.
std::int32_t leadingDecimal(std::string_view text);

}  // namespace launcher
