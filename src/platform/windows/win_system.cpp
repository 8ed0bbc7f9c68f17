/*
 * Asks Windows for an error's text, which arrives as UTF-16 in a buffer that must be freed here,
 * and quotes arguments in one pass that counts backslashes. The two functions share no state.
 */
#include "platform/windows/win_system.h"

#include <windows.h>

#include "platform/windows/wide_text.h"

namespace launcher::platform {

std::string systemMessage(unsigned long code) {
    wchar_t* text = nullptr;
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the call allocate the text and store its address in
    // `text`, hence the cast of a pointer to a pointer.
    DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message;
    if (length > 0 && text) {
        std::wstring wide(text, length);
        while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' ||
                                 wide.back() == L' ' || wide.back() == L'.')) {
            wide.pop_back();
        }
        message = fromWide(wide);
    }
    if (text) ::LocalFree(text);
    return message.empty() ? "Windows error " + std::to_string(code) : message;
}

std::wstring quoteArgument(std::wstring_view argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
        return std::wstring(argument);
    }
    std::wstring line = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            // One backslash before a double quote becomes three: a pair read as one backslash, and
            // one that escapes the quote.
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        backslashes = 0;
        line += c;
    }
    // The closing quote comes next: undoubled, an odd run would escape it.
    line.append(backslashes * 2, L'\\');
    line += L'"';
    return line;
}

}  // namespace launcher::platform
