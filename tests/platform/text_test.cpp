/*
 * Checks the GBK conversions. EncodeGbk turns UTF-8 into code page 936 bytes, or names the first
 * character it cannot encode. DecodeGbk turns bytes back into UTF-8 one character at a time,
 * putting a fixed three-byte marker in place of each broken one. GbkCharLength splits bytes into
 * characters exactly as DecodeGbk does. Each table row is traced by its name with SCOPED_TRACE.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace keppora {
namespace {

struct EncodeCase {
    const char* name;
    std::string utf8;
    std::string gbk;
};

TEST(EncodeGbkTest, givesCodePage936Bytes) {
    const EncodeCase cases[] = {
        {"ascii", "8880123 ab=c", "8880123 ab=c"},
        {"empty", "", ""},
        {"member keys", "姓名手机积分", "\xD0\xD5\xC3\xFB\xCA\xD6\xBB\xFA\xBB\xFD\xB7\xD6"},
        {"trail bytes that look like ASCII", "漢滺說誇誡乚",
         "\x9D\x68\x9D\x48\xD5\x66\xD5\x46\xD5\x5D\x81\x5D"},
        {"euro sign is the single byte 0x80", "€5", std::string("\x80") + "5"},
        {"mixed", "张三 (VIP)", "\xD5\xC5\xC8\xFD (VIP)"},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const GbkEncoding encoded = EncodeGbk(c.utf8);
        EXPECT_TRUE(encoded.ok());
        EXPECT_EQ(encoded.unencodable, "");
        EXPECT_EQ(encoded.bytes, c.gbk);
        // A second call must give the same bytes, which catches any state carried over from the
        // first call.
        EXPECT_EQ(EncodeGbk(c.utf8).bytes, c.gbk);
    }
}

TEST(EncodeGbkTest, namesTheFirstCharacterGbkLacks) {
    const EncodeCase cases[] = {
        {"emoji", "张😀三🎉", "😀"},
        {"emoji first", "🎉", "🎉"},
        {"Korean syllable", "积分한", "한"},
        {"invalid UTF-8 byte", "ab\xFF", "\xEF\xBF\xBD"},
        {"truncated sequence", "姓\xE5\x90", "\xEF\xBF\xBD"},
        {"surrogate", "a\xED\xA0\x80", "\xEF\xBF\xBD"},
        {"overlong slash", "\xC0\xAF", "\xEF\xBF\xBD"},
        // glibc's converter reports success for the tag characters and drops them.
        {"tag character", "张\xF3\xA0\x81\x81三", "\xF3\xA0\x81\x81"},
        {"cancel tag at the end", "张三\xF3\xA0\x81\xBF", "\xF3\xA0\x81\xBF"},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const GbkEncoding encoded = EncodeGbk(c.utf8);
        // On every failure bytes stays empty and unencodable holds the offending character's
        // UTF-8. When the input is not valid UTF-8 at all, unencodable holds the three-byte marker
        // instead. The tag cases check that characters a converter may drop silently are still
        // reported.
        EXPECT_FALSE(encoded.ok());
        EXPECT_EQ(encoded.unencodable, c.gbk);
        EXPECT_EQ(encoded.bytes, "") << "never a partial or '?'-filled result";
    }
}

struct DecodeCase {
    const char* name;
    std::string gbk;
    std::string utf8;
};

TEST(DecodeGbkTest, decodesCharacterByCharacter) {
    const DecodeCase cases[] = {
        {"ascii", "a=1\r\n", "a=1\r\n"},
        {"pairs", "\xD0\xD5\xC3\xFB=\xD5\xC5\xC8\xFD", "姓名=张三"},
        {"trail bytes that look like ASCII", "\x9D\x68\x9D\x48\xD5\x5D\x81\x5D", "漢滺誡乚"},
        {"euro sign", "\x80", "€"},
        {"broken lead byte keeps the line break", "\xD5\r\n\xC8\xFD", "\xEF\xBF\xBD\r\n三"},
        {"lead byte at the end", "ab\xD5", "ab\xEF\xBF\xBD"},
        {"0xFF is never a character", "\xFF\xD5\xC5", "\xEF\xBF\xBD张"},
        {"0x7F is no trail byte", "\x81\x7F", "\xEF\xBF\xBD\x7F"},
        {"lead byte before a blank", "\xB7 =", "\xEF\xBF\xBD ="},
        {"unassigned pair is one character", "\xA1\x40x", "\xEF\xBF\xBDx"},
    };
    // Each row shows one rule. A lead byte followed by a byte that cannot trail becomes one
    // marker, and the following byte is decoded on its own, so a line break after a broken lead
    // survives. An unassigned but well-formed pair becomes a single marker, not two.
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeGbk(c.gbk), c.utf8);
    }
}

TEST(DecodeGbkTest, roundTripsWhatEncodeGives) {
    const std::string text = "会员 8880123：积分 1200，€ 漢滺說誇誡乚";
    const GbkEncoding encoded = EncodeGbk(text);
    ASSERT_TRUE(encoded.ok());
    // Encoding and then decoding must give back the exact UTF-8, including the euro sign and
    // characters whose trail bytes fall in the ASCII range.
    EXPECT_EQ(DecodeGbk(encoded.bytes), text);
}

// The split into characters that DecodeGbk and the INI reader share.
TEST(GbkCharLengthTest, splitsAsDecodeGbkDoes) {
    const struct {
        const char* name;
        std::string gbk;
        std::vector<std::size_t> lengths;
    } cases[] = {
        {"ascii", "a1", {1, 1}},
        {"pairs", "\xD5\xC5\xC8\xFD", {2, 2}},
        {"trail bytes that look like ASCII", "\x9D\x68\xD5\x5D", {2, 2}},
        {"euro sign",
         "\x80"
         "5",
         {1, 1}},
        {"lead byte before a digit",
         "\xD5"
         "5",
         {1, 1}},
        {"lead byte before a line break", "\xD5\r\n", {1, 1, 1}},
        {"lead byte at the end", "a\xD5", {1, 1}},
        {"0xFF leads nothing", "\xFF\xD5\xC5", {1, 2}},
        {"0x7F is no trail byte", "\x81\x7F", {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::size_t> lengths;
        // The loop steps by the length just returned. The lengths must therefore add up to the
        // input size, and each must be at least 1, or the loop never ends.
        for (std::size_t i = 0; i < c.gbk.size(); i += lengths.back()) {
            lengths.push_back(GbkCharLength(c.gbk, i));
        }
        EXPECT_EQ(lengths, c.lengths);
    }
}

}  // namespace
}  // namespace keppora
