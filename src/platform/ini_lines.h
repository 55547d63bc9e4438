#pragma once

// The lines of INI content in GBK, as the reader sees them: where a line ends, and what kind of
// line it is. Inline, since member files hold hundreds of thousands of lines and the walks over
// them must not pay a call per line.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/ascii.h"
#include "platform/text.h"

namespace keppora::ini {

using keppora::IsBlank;

// CR, LF, '=', ';', quotes, blanks and NUL are all below 0x40, so none of them is ever the
// second byte of a GBK character and they can be searched for byte by byte. '[', ']', '\' and
// the ASCII letters can be second bytes, so only character-wise scans may treat them as such.

inline bool IsLineBreak(char c) {
    return c == '\r' || c == '\n';
}

struct Line {
    std::size_t begin = 0;  // first byte
    std::size_t end = 0;    // the line break, or the end of the content
    std::size_t next = 0;   // first byte of the next line
};

// The first CR or LF from p on, or end. Member files hold hundreds of thousands of lines, so
// this looks at eight bytes at a time: both are below 0x0E, as hardly any other byte of a text
// is, and a word with no byte below 0x0E is passed over whole.
inline const char* FindLineBreak(const char* p, const char* end) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    while (end - p >= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, sizeof word);
        // The high bit of every byte below 0x0E; exact up to the first such byte in memory order.
        const std::uint64_t below = (word - kOnes * 0x0E) & ~word & kHighBits;
        if (below == 0) {
            p += 8;
            continue;
        }
        if constexpr (std::endian::native == std::endian::little) {
            p += std::countr_zero(below) / 8;
        } else {
            p += std::countl_zero(below) / 8;
        }
        if (IsLineBreak(*p)) {
            return p;
        }
        ++p;
    }
    while (p < end && !IsLineBreak(*p)) {
        ++p;
    }
    return p;
}

inline Line LineAt(std::string_view content, std::size_t begin) {
    const char* data = content.data();
    const char* end = data + content.size();
    const char* lineBreak = FindLineBreak(data + begin, end);
    Line line;
    line.begin = begin;
    line.end = static_cast<std::size_t>(lineBreak - data);
    line.next = line.end;
    if (lineBreak < end) {
        ++line.next;
        if (*lineBreak == '\r' && lineBreak + 1 < end && lineBreak[1] == '\n') {
            ++line.next;
        }
    }
    return line;
}

// The name in a header line's text, from just after its '['.
inline std::string_view HeaderName(std::string_view afterBracket) {
    std::size_t i = 0;
    while (i < afterBracket.size() && afterBracket[i] != ']') {
        i += GbkCharLength(afterBracket, i);
    }
    return TrimBlanks(afterBracket.substr(0, i));
}

enum class LineKind { Blank, Comment, Section, Key };

struct ParsedLine {
    LineKind kind = LineKind::Blank;
    std::string_view name;   // the section's name or the key, trimmed
    std::string_view value;  // trimmed, quotes still on
};

inline ParsedLine ParseLine(std::string_view text) {
    ParsedLine parsed;
    std::size_t start = 0;
    while (start < text.size() && IsBlank(text[start])) {
        ++start;
    }
    if (start == text.size()) {
        return parsed;
    }
    if (text[start] == '[') {
        parsed.kind = LineKind::Section;
        parsed.name = HeaderName(text.substr(start + 1));
    } else if (text[start] == ';') {
        parsed.kind = LineKind::Comment;
    } else {
        parsed.kind = LineKind::Key;
        // Keys are short: a plain loop finds the '=' sooner than a call to memchr would.
        std::size_t equals = start;
        while (equals < text.size() && text[equals] != '=') {
            ++equals;
        }
        if (equals == text.size()) {
            parsed.name = TrimBlanks(text.substr(start));  // a key with no value
        } else {
            parsed.name = TrimBlanks(text.substr(start, equals - start));
            parsed.value = TrimBlanks(text.substr(equals + 1));
        }
    }
    return parsed;
}

inline std::string_view StripQuotes(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

}  // namespace keppora::ini
