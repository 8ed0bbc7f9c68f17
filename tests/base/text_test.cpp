/*
 * Checks the small text helpers: dropping control bytes, trimming blanks at the ends, and writing
 * byte counts with a unit.
 */
#include <gtest/gtest.h>

#include "base/text.h"

namespace launcher {

TEST(CleanText, RemovesControlBytesAndKeepsUtf8) {
    EXPECT_EQ(cleanText("a\tb"), "ab");
    // The explicit length 8 is needed because the text holds a zero byte, where a plain literal
    // would end.
    EXPECT_EQ(cleanText(std::string("x\0y\r\n\x1f\x7fz", 8)), "xyz");
    // Multi-byte characters and stray high bytes pass through unchanged.
    EXPECT_EQ(cleanText("gr\xc3\xbc\xc3\x9f \xff!"), "gr\xc3\xbc\xc3\x9f \xff!");
    EXPECT_EQ(cleanText(" ~"), " ~");
}

TEST(TrimText, RemovesBlanksAtBothEndsOnly) {
    EXPECT_EQ(trimText(" \t\r\nhello world\n\t "), "hello world");
    EXPECT_EQ(trimText("  \r\n"), "");
    EXPECT_EQ(trimText(""), "");
    EXPECT_EQ(trimText("\vx\v"), "\vx\v");  // only space, tab, CR and LF count
}

// KB has no decimals, MB one and GB two; the largest count, 18446744073.7095... GB, shows that the
// last digit is rounded.
TEST(FormatSize, UsesDecimalUnits) {
    const struct {
        std::uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 B"},
        {999, "999 B"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {999499, "999 KB"},
        {1000000, "1.0 MB"},
        {1500000, "1.5 MB"},
        {999949999, "999.9 MB"},
        {2000000000, "2.00 GB"},
        {18446744073709551615ULL, "18446744073.71 GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatSize(c.bytes), c.text) << c.bytes;
}

}  // namespace launcher
