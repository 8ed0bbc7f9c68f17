/*
 * Decodes a certificate's base64 text and reads its fields at fixed offsets, up to the name, whose
 * length shifts all that follows. The checks run in an order that keeps each read inside the
 * buffer: overall size first, then format and name length, then the exact size. The result is
 * built in a local and moved out at the end, so a refused text leaves the caller's certificate as
 * it was.
 */
#include "account/certificate.h"

#include <algorithm>
#include <vector>

#include "crypto/encoding.h"

namespace launcher {
namespace {

constexpr std::size_t kVersionOffset = 4;
constexpr std::size_t kIssuedOffset = 6;
constexpr std::size_t kExpiresOffset = 14;
constexpr std::size_t kKeyOffset = 38;
constexpr std::size_t kNameLengthOffset = 70;
constexpr std::size_t kNameOffset = 71;
constexpr std::size_t kIdBytes = 32;

// Starts at the last byte, the most significant: 10 0E followed by six zero bytes gives 0x0E10, or
// 3600. The value is gathered unsigned so that the shifts can't overflow a signed number.
std::int64_t readInt64(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[offset + static_cast<std::size_t>(i)];
    return static_cast<std::int64_t>(value);
}

bool isNameChar(std::uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Hex of a 32-byte id, or empty text when every byte is zero.
std::string idText(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(offset);
    auto end = begin + kIdBytes;
    if (std::all_of(begin, end, [](std::uint8_t b) { return b == 0; })) return {};
    return toHex(Bytes(bytes.data() + offset, kIdBytes));
}

}  // namespace

bool readCertificate(std::string_view text, PlayerCertificate& out) {
    std::vector<std::uint8_t> bytes;
    if (!base64Decode(text, bytes)) return false;
    if (bytes.size() < kCertificateMinSize || bytes.size() > kCertificateMaxSize) return false;
    if (bytes[0] != 'B' || bytes[1] != 'W' || bytes[2] != 'P' || bytes[3] != 'C') return false;
    const int version = bytes[kVersionOffset];
    if (version < 1 || version > 3) return false;
    const std::size_t nameLength = bytes[kNameLengthOffset];
    if (nameLength < 3 || nameLength > 16) return false;
    // Format 2 with a 5-letter name must be exactly 168 + 5 = 173 bytes; this also bounds the name
    // and id reads below.
    if (bytes.size() != kCertificateBaseSize[version] + nameLength) return false;
    for (std::size_t i = 0; i < nameLength; ++i) {
        if (!isNameChar(bytes[kNameOffset + i])) return false;
    }
    const std::size_t modelOffset = kNameOffset + nameLength;
    // In format 1 this offset already belongs to the signature, so the byte is looked at only from
    // format 2 on.
    if (version >= 2 && bytes[modelOffset] > 1) return false;

    PlayerCertificate certificate;
    certificate.name.assign(reinterpret_cast<const char*>(bytes.data() + kNameOffset), nameLength);
    certificate.issuedAt = readInt64(bytes, kIssuedOffset);
    certificate.expiresAt = readInt64(bytes, kExpiresOffset);
    std::copy_n(bytes.begin() + kKeyOffset, certificate.identityKey.size(),
                certificate.identityKey.begin());
    certificate.version = version;
    if (version >= 2) {
        certificate.slim = bytes[modelOffset] == 1;
        certificate.skinId = idText(bytes, modelOffset + 1);
    }
    if (version == 3) certificate.capeId = idText(bytes, modelOffset + 1 + kIdBytes);
    out = std::move(certificate);
    return true;
}

}  // namespace launcher
