#pragma once

// ASCII letters and blanks, which every text of ours compares and trims alike.

#include <algorithm>
#include <string_view>

namespace keppora {

inline char FoldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Byte by byte: only for texts whose bytes from 0x80 up can never be half of a letter, such
// as UTF-8, or GBK compared with ASCII.
inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

inline bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The text without the blanks and tabs around it.
inline std::string_view TrimBlanks(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && IsBlank(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

}  // namespace keppora
