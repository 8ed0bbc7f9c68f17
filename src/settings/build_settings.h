// Settings built into the launcher (CMake cache variables): the account server, the web site
// and the trusted release key table. Defined in a file generated at build time.
#pragma once

#include <span>

#include "release/release_entry.h"

namespace launcher {

const char* builtInApiBase();  // account server base URL, without a trailing "/"
const char* builtInWebUrl();   // the web site's address
const char* builtInWebName();  // the web site's name as shown in messages
std::span<const TrustedKeyRow> builtInTrustedKeyTable();

}  // namespace launcher
