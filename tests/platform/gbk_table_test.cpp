// Pins the GBK conversion to the same answers on every system the program is built for: glibc's
// CP936 on Linux, code page 936 on Windows. Each build runs this same table; a digest of every
// answer stands for the whole table, and the cases below it say what the digest covers and where
// the two systems' own converters differ.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace keppora {
namespace {

class Digest {
  public:
    void Add(std::string_view bytes) {
        for (const char c : bytes) {
            hash_ = (hash_ ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
        }
        hash_ = (hash_ ^ 0xFF) * 0x100000001B3ull;  // the end of one answer
    }
    std::uint64_t value() const { return hash_; }

  private:
    std::uint64_t hash_ = 0xCBF29CE484222325ull;  // FNV-1a, 64 bits
};

std::string Utf8(char32_t point) {
    std::string text;
    if (point < 0x80) {
        text += static_cast<char>(point);
    } else if (point < 0x800) {
        text += static_cast<char>(0xC0 | (point >> 6));
        text += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        text += static_cast<char>(0xE0 | (point >> 12));
        text += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (point >> 18));
        text += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (point & 0x3F));
    }
    return text;
}

constexpr std::string_view kUnassigned = "\xEF\xBF\xBD";  // U+FFFD

// Every byte, and every pair of a lead and a trail byte a shop's files can hold, read for
// display: what each becomes, and how many are characters.
TEST(GbkTableTest, everyCode_decodesAlikeOnEverySystem) {
    Digest digest;
    int characters = 0;
    for (int byte = 0; byte < 0x100; ++byte) {
        digest.Add(DecodeGbk(std::string(1, static_cast<char>(byte))));
    }
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) {
                continue;
            }
            const std::string decoded =
                DecodeGbk(std::string{static_cast<char>(lead), static_cast<char>(trail)});
            digest.Add(decoded);
            characters += decoded != kUnassigned;
        }
    }
    EXPECT_EQ(characters, 21791);
    EXPECT_EQ(digest.value(), 0x20FC4127647E42DAull);
}

// Every character of Unicode that GBK holds, and the bytes it is stored as; every other one is
// refused.
TEST(GbkTableTest, everyCharacter_encodesAlikeOnEverySystem) {
    Digest digest;
    int stored = 0;
    for (char32_t point = 1; point < 0x110000; ++point) {
        if (point >= 0xD800 && point < 0xE000) {
            continue;  // surrogates are no characters
        }
        const GbkEncoding encoded = EncodeGbk(Utf8(point));
        if (encoded.ok()) {
            digest.Add(Utf8(point));
            digest.Add(encoded.bytes);
            ++stored;
        }
    }
    EXPECT_EQ(stored, 21919);
    EXPECT_EQ(digest.value(), 0xD0EB1285C0E35CCAull);
}

// Where the systems' own converters differ, and the answer both builds give. Windows maps GBK's
// user-defined areas, and a few codes GBK leaves unassigned, to the Private Use Area; glibc
// leaves them all unassigned. They are unassigned in every build: shown as U+FFFD, one for the
// pair, and a Private Use character typed is not stored.
TEST(GbkTableTest, theUserDefinedAreas_areUnassignedOnEverySystem) {
    const struct {
        const char* gbk;
        const char* where;
    } codes[] = {
        {"\xAA\xA1", "AAA1-AFFE"}, {"\xAF\xFE", "AAA1-AFFE"}, {"\xF8\xA1", "F8A1-FEFE"},
        {"\xFE\xFE", "F8A1-FEFE"}, {"\xA1\x40", "A140-A7A0"}, {"\xA7\xA0", "A140-A7A0"},
        {"\xA2\xAB", "A2AB-A2B0"}, {"\xD7\xFA", "D7FA-D7FE"},
    };
    for (const auto& [gbk, where] : codes) {
        SCOPED_TRACE(where);
        EXPECT_EQ(DecodeGbk(std::string(gbk) + "x"), std::string(kUnassigned) + "x");
    }
    for (const char32_t point : {U'\uE000', U'\uE4C6', U'\uE5E5', U'\uF8FF'}) {
        SCOPED_TRACE(static_cast<unsigned>(point));
        EXPECT_FALSE(EncodeGbk(Utf8(point)).ok());
    }
    // Where both agree, for the record: the euro sign is the one byte 0x80, both ways.
    EXPECT_EQ(DecodeGbk("\x80"), "€");
    EXPECT_EQ(EncodeGbk("€").bytes, "\x80");
}

}  // namespace
}  // namespace keppora
