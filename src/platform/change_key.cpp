/*
 * Makes random change keys in version 4 UUID form and checks whether a text has that shape.
 * NewChangeKey fills 16 random bytes, sets the version and variant bits and prints them as
 * lowercase hex. IsChangeKey checks only length, dash positions and hex digits.
 */
#include "platform/change_key.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "platform/random_bytes.h"

namespace keppora {

std::string NewChangeKey() {
    std::array<std::uint8_t, 16> bytes{};
    FillWithRandomBytes(bytes.data(), bytes.size());
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // the RFC 4122 variant
    // 32 hex digits, 4 dashes and the terminating NUL.
    char text[37];
    std::snprintf(text, sizeof text,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                  bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

// Also accepts uppercase hex and any version or variant digits, so a key that NewChangeKey did not
// make can still pass.
bool IsChangeKey(std::string_view text) {
    if (text.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Dashes at 8, 13, 18 and 23 split the 36 characters into groups of 8, 4, 4, 4 and 12.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (dash ? c != '-' : !hex) {
            return false;
        }
    }
    return true;
}

}  // namespace keppora
