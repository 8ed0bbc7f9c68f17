/*
 * Converts text between UTF-8 and UTF-16 by calling the Win32 function twice: first without an
 * output buffer to learn the length, then into a string of exactly that size.
 */
#include "platform/windows/wide_text.h"

#include <windows.h>

#include <climits>

namespace launcher::platform {

std::wstring toWide(std::string_view utf8) {
    // Win32 takes the length as an int and fails on zero, so this check must come before the cast
    // below; such input gives empty text.
    if (utf8.empty() || utf8.size() > INT_MAX) return {};
    int length = static_cast<int>(utf8.size());
    int count = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    if (count <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(count), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), count);
    return wide;
}

std::string fromWide(std::wstring_view wide) {
    if (wide.empty() || wide.size() > INT_MAX) return {};
    int length = static_cast<int>(wide.size());
    int count =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (count <= 0) return {};
    std::string utf8(static_cast<std::size_t>(count), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), count, nullptr, nullptr);
    return utf8;
}

}  // namespace launcher::platform
