// The font licence on Linux: its bytes are compiled into the program (font_licence_bytes.cpp is
// generated from assets/fonts/OFL.txt by this folder's build file).
#include <cstddef>

#include "platform/font_licence.h"

namespace launcher::platform {

extern const unsigned char kFontLicence[];
extern const std::size_t kFontLicenceSize;

std::string_view fontLicenceText() {
    return {reinterpret_cast<const char*>(kFontLicence), kFontLicenceSize};
}

}  // namespace launcher::platform
