// Byte encodings: lower-case hex, strict standard base64 decoding, unpadded base64url encoding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/crypto.h"

namespace launcher {

// The value of one hex digit of either case, or -1 for any other byte.
int hexValue(char c);

std::string toHex(Bytes bytes);
inline std::string toHex(std::string_view bytes) {
    return toHex(asBytes(bytes));
}

// Exactly 2 * byteCount hex digits of either case; anything else fails.
bool fromHex(std::string_view text, std::size_t byteCount, std::vector<std::uint8_t>& out);

// RFC 4648 section 5 alphabet, no padding.
std::string base64UrlEncode(Bytes bytes);
inline std::string base64UrlEncode(std::string_view bytes) {
    return base64UrlEncode(asBytes(bytes));
}

// RFC 4648 section 4, strict: length a multiple of 4, "=" only at the end of the last group,
// padding bits zero. `out` is cleared first.
bool base64Decode(std::string_view text, std::vector<std::uint8_t>& out);

// Standard base64 with padding (the release tool's signatures).
std::string base64Encode(Bytes bytes);

}  // namespace launcher
