// UTF-8 and UTF-16 conversion for the Windows platform files. Texts are UTF-8 inside the program;
// the Win32 "W" functions take and give UTF-16, so the conversion happens only at these edges.
#pragma once

#include <string>
#include <string_view>

namespace launcher::platform {

// UTF-8 to UTF-16. Invalid byte sequences become U+FFFD.
std::wstring toWide(std::string_view utf8);

// UTF-16 to UTF-8. Unpaired surrogates become U+FFFD.
std::string fromWide(std::wstring_view wide);

}  // namespace launcher::platform
