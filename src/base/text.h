// Small text helpers shared by the stores, the log and the screens. Pure functions, any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace launcher {

// Removes every byte below 0x20 and the byte 0x7F (tabs and line breaks included). Bytes of
// multi-byte UTF-8 characters, valid or not, are kept as they are.
std::string cleanText(std::string_view text);

// True when `text` is valid UTF-8 (no overlong forms, surrogates or code points past U+10FFFF)
// and holds no control character (a byte below 0x20, or 0x7F): text that can stand as it is on
// one line of a file that other programs read, such as a desktop entry.
bool isPlainText(std::string_view text);

// `text` for a message: control bytes and bytes that are not part of valid UTF-8 written as
// "\xNN", so that a text refused for holding them can be shown.
std::string visibleText(std::string_view text);

// `text` without its leading and trailing spaces, tabs, CRs and LFs: a view into `text`.
std::string_view trimTextView(std::string_view text);
// The same as a string of its own.
std::string trimText(std::string_view text);

// A byte count in decimal units: "999 B", "1 KB", "1.5 MB", "2.00 GB".
std::string formatSize(std::uint64_t bytes);

// Reads the stores' older text forms: calls `take(key, value)` for every line of the form key,
// ":", value. Lines end at line feeds, a CR at a line's end is dropped, a line is split at its
// first ":" (the value is the rest as it is); lines without ":" are skipped.
void forEachKeyValueLine(std::string_view text,
                         const std::function<void(std::string_view, std::string_view)>& take);

}  // namespace launcher
