#include "platform/text.h"

#include <algorithm>
#include <cstddef>

#include "platform/gbk_codec.h"

namespace keppora {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// Length of the well-formed UTF-8 sequence at the start of `text`, or 0.
std::size_t Utf8SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const auto continuation = [&](std::size_t i) {
        return i < text.size() && (byte(i) & 0xC0) == 0x80;
    };
    if (text.empty()) {
        return 0;
    }
    const unsigned char first = byte(0);
    if (first < 0x80) {
        return 1;
    }
    if (first >= 0xC2 && first <= 0xDF) {
        return continuation(1) ? 2 : 0;
    }
    if (first >= 0xE0 && first <= 0xEF) {
        if (!continuation(1) || !continuation(2)) {
            return 0;
        }
        if ((first == 0xE0 && byte(1) < 0xA0) || (first == 0xED && byte(1) >= 0xA0)) {
            return 0;  // overlong, or a surrogate
        }
        return 3;
    }
    if (first >= 0xF0 && first <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3)) {
            return 0;
        }
        if ((first == 0xF0 && byte(1) < 0x90) || (first == 0xF4 && byte(1) >= 0x90)) {
            return 0;  // overlong, or beyond U+10FFFF
        }
        return 4;
    }
    return 0;
}

// The first character of the text that does not survive encoding and decoding on its own.
std::string_view FirstCharacterNotKept(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t length = std::max<std::size_t>(Utf8SequenceLength(utf8.substr(i)), 1);
        const std::string_view character = utf8.substr(i, length);
        std::string bytes;
        const bool encoded = AppendGbkOf(character, bytes) == character.size();
        if (!encoded || DecodeGbk(bytes) != character) {
            return character;
        }
        i += length;
    }
    return kReplacement;
}

}  // namespace

GbkEncoding EncodeGbk(std::string_view utf8) {
    GbkEncoding result;
    if (IsAscii(utf8)) {
        result.bytes.assign(utf8);
        return result;
    }
    result.bytes.reserve(utf8.size());
    const std::size_t done = AppendGbkOf(utf8, result.bytes);
    if (done < utf8.size()) {
        const std::string_view rest = utf8.substr(done);
        const std::size_t length = Utf8SequenceLength(rest);
        result.unencodable.assign(length > 0 ? rest.substr(0, length) : kReplacement);
        result.bytes.clear();
        return result;
    }
    // A converter may report success for characters it drops (glibc's does for the tag
    // characters U+E0000 to U+E007F) or maps to another (a best fit). What does not come back as
    // typed is not stored.
    if (DecodeGbk(result.bytes) != utf8) {
        result.unencodable.assign(FirstCharacterNotKept(utf8));
        result.bytes.clear();
    }
    return result;
}

std::string DecodeGbk(std::string_view gbk) {
    std::string out;
    if (IsAscii(gbk)) {
        out.assign(gbk);
        return out;
    }
    out.reserve(gbk.size() + gbk.size() / 2);
    std::size_t i = 0;
    while (i < gbk.size()) {
        // Take the longest run of well-formed characters and hand it to iconv in one go.
        std::size_t end = i;
        while (end < gbk.size()) {
            const auto c = static_cast<unsigned char>(gbk[end]);
            if (c <= 0x80) {
                ++end;  // ASCII, or 0x80 for the euro sign
            } else if (IsGbkLeadByte(c) && end + 1 < gbk.size() &&
                       IsGbkTrailByte(static_cast<unsigned char>(gbk[end + 1]))) {
                end += 2;
            } else {
                break;
            }
        }
        while (i < end) {
            const std::size_t done = AppendUtf8OfGbk(gbk.substr(i, end - i), out);
            i += done;
            if (i < end) {
                // A well-formed pair the code page leaves unassigned is one character, so it
                // gets one replacement mark.
                out.append(kReplacement);
                i += IsGbkLeadByte(static_cast<unsigned char>(gbk[i])) ? 2 : 1;
            }
        }
        if (i < gbk.size()) {
            // A byte that starts no character: replaced on its own, the next byte is kept.
            out.append(kReplacement);
            ++i;
        }
    }
    return out;
}

}  // namespace keppora
