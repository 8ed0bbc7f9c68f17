// The font licence from the running program's resources: RCDATA 2 of the module that started the
// process (the launcher program's resource script puts it there).
#include <windows.h>

#include "platform/font_licence.h"

namespace launcher::platform {

namespace {

constexpr WORD kFontLicenceResource = 2;

}  // namespace

std::string_view fontLicenceText() {
    const HMODULE program = ::GetModuleHandleW(nullptr);
    const HRSRC found = ::FindResourceW(program, MAKEINTRESOURCEW(kFontLicenceResource), RT_RCDATA);
    if (found == nullptr) return {};
    const HGLOBAL loaded = ::LoadResource(program, found);
    const DWORD size = ::SizeofResource(program, found);
    const void* bytes = loaded != nullptr ? ::LockResource(loaded) : nullptr;
    if (bytes == nullptr || size == 0) return {};
    // A loaded resource stays mapped for the module's life; nothing to free.
    return {static_cast<const char*>(bytes), size};
}

}  // namespace launcher::platform
