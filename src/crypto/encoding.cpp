/*
 * Turns bytes into hex and base64 text and back, keeping no state between calls. Both base64
 * encoders share encode64 and differ only in alphabet and padding. The decoders go character by
 * character through hexValue and base64Value, whose -1 marks a character outside the alphabet. A
 * decoder that refuses its text returns false and leaves the output empty, so no partly decoded
 * bytes get out.
 */
#include "crypto/encoding.h"

namespace launcher {
namespace {

// Standard alphabet only: the "-" and "_" that base64UrlEncode can write give -1 here, so
// base64Decode refuses them.
int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Takes three bytes at a time as one 24-bit number and cuts it into four 6-bit indexes, so
// `alphabet` must hold 64 characters. The reserve is exact with padding and at most two characters
// too large without.
std::string encode64(Bytes bytes, const char* alphabet, bool pad) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        // The missing bytes count as zero: the single byte 0x4D gives indexes 19 and 16, so "TQ=="
        // with padding and "TQ" without.
        std::uint32_t v = bytes[i] << 16;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        if (pad) out += "==";
    } else if (rest == 2) {
        std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        if (pad) out += '=';
    }
    return out;
}

}  // namespace

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string toHex(Bytes bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

bool fromHex(std::string_view text, std::size_t byteCount, std::vector<std::uint8_t>& out) {
    out.clear();
    // With the length settled here, text[i + 1] below stays in range.
    if (text.size() != byteCount * 2) return false;
    out.reserve(byteCount);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int hi = hexValue(text[i]);
        int lo = hexValue(text[i + 1]);
        if (hi < 0 || lo < 0) {
            out.clear();
            return false;
        }
        out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    return true;
}

std::string base64UrlEncode(Bytes bytes) {
    return encode64(bytes, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_",
                    false);
}

std::string base64Encode(Bytes bytes) {
    return encode64(bytes, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/",
                    true);
}

bool base64Decode(std::string_view text, std::vector<std::uint8_t>& out) {
    out.clear();
    if (text.size() % 4 != 0) return false;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t group = 0; group < text.size(); group += 4) {
        const bool last = group + 4 == text.size();
        int values[4];
        int padding = 0;
        for (int j = 0; j < 4; ++j) {
            char c = text[group + j];
            if (c == '=') {
                // Only the third and fourth characters of the last group may be padding.
                if (!last || j < 2) {
                    out.clear();
                    return false;
                }
                ++padding;
                values[j] = 0;
                continue;
            }
            int v = base64Value(c);
            if (v < 0 || padding > 0) {  // a character after "=" ends the text badly
                out.clear();
                return false;
            }
            values[j] = v;
        }
        std::uint32_t v = values[0] << 18 | values[1] << 12 | values[2] << 6 | values[3];
        // Bits that no output byte receives must be zero, so each byte sequence has one accepted
        // spelling: "TQ==" decodes to 0x4D, while "TR==" has 17 & 15 = 1 and is refused.
        if ((padding == 1 && (values[2] & 3) != 0) || (padding == 2 && (values[1] & 15) != 0)) {
            out.clear();
            return false;
        }
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        if (padding < 2) out.push_back(static_cast<std::uint8_t>(v >> 8));
        if (padding < 1) out.push_back(static_cast<std::uint8_t>(v));
    }
    return true;
}

}  // namespace launcher
