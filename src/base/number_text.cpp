/*
 * Reads a number in one pass over the text: skip blanks, take one sign, gather digits, then clamp
 * to the int32 range.
 */
#include "base/number_text.h"

#include <limits>

namespace launcher {

std::int32_t leadingDecimal(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // Accumulate in 64 bits and stop growing once past the int32 range.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        // The limit is 2147483648, one past the int32 maximum, so that "-2147483648" is still
        // gathered exactly. For "99999999999" the value passes it after ten digits and the
        // eleventh is read but not added.
        if (value <= kLimit) value = value * 10 + (text[pos] - '0');
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

}  // namespace launcher
