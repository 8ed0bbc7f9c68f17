// The pixel font's licence text, which the program carries and the install puts beside the
// installed program.
#pragma once

#include <string_view>

namespace launcher::platform {

// The text's bytes, owned by the program for its whole run. Linux: compiled in. Windows: the
// program's RCDATA resource 2 (with its icon, version and manifest in the program's resources);
// empty in a program built without them, such as a test program.
std::string_view fontLicenceText();

}  // namespace launcher::platform
