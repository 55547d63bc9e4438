#pragma once

// The one place where text changes encoding. Inside the program text is UTF-8; the files
// hold GBK (Windows code page 936).

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace keppora {

// U+3000 in UTF-8: the blank a Chinese input method types.
inline constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";

struct [[nodiscard]] GbkEncoding {
    std::string bytes;        // the GBK bytes, when every character could be encoded
    std::string unencodable;  // otherwise the first character (UTF-8) that GBK lacks
    bool ok() const { return unencodable.empty(); }
};

// UTF-8 to GBK. A character outside GBK fails the whole conversion and is named; it is
// never replaced by '?'. Invalid UTF-8 counts as unencodable (U+FFFD is named).
GbkEncoding EncodeGbk(std::string_view utf8);

// GBK to UTF-8, for display. A byte that does not start a valid GBK character becomes
// U+FFFD on its own, so the byte after it (a line break, say) is never swallowed.
std::string DecodeGbk(std::string_view gbk);

// A lead byte (0x81-0xFE) and a trail byte after it (0x40-0xFE but 0x7F) are one character of
// two bytes; any other byte is one on its own, so a stray byte never swallows the next.
inline bool IsGbkLeadByte(unsigned char byte) {
    return byte >= 0x81 && byte <= 0xFE;
}
inline bool IsGbkTrailByte(unsigned char byte) {
    return byte >= 0x40 && byte <= 0xFE && byte != 0x7F;
}

// The length of the GBK character at gbk[i]. DecodeGbk and the INI reader split text the same
// way.
inline std::size_t GbkCharLength(std::string_view gbk, std::size_t i) {
    if (!IsGbkLeadByte(static_cast<unsigned char>(gbk[i])) || i + 1 >= gbk.size()) {
        return 1;
    }
    return IsGbkTrailByte(static_cast<unsigned char>(gbk[i + 1])) ? 2 : 1;
}

// The reason given when a text that is to be stored holds a character GBK lacks.
inline Status CannotStore(const GbkEncoding& encoding) {
    return Status::Fail("无法保存这个字符：" + encoding.unencodable);
}

}  // namespace keppora
