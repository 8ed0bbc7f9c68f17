// Helpers shared by the Windows platform files: the system's message for an error code and the
// quoting of one argument for a Windows command line.
#pragma once

#include <string>
#include <string_view>

namespace launcher::platform {

// The system's text for a Win32 error code (FormatMessageW), without the trailing line break
// and full stop; "Windows error N" when it has none.
std::string systemMessage(unsigned long code);

// One argument as the C runtime's command-line parser reads it back: as it is when it is not
// empty and holds no space, tab, line feed, vertical tab or double quote; otherwise in double
// quotes, with each run of backslashes doubled before a double quote or the closing quote and
// each double quote escaped.
std::wstring quoteArgument(std::wstring_view argument);

}  // namespace launcher::platform
