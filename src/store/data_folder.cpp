#include "store/data_folder.h"

#include <algorithm>

namespace keppora {
namespace {

char FoldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Every byte of a kept name is ASCII or part of a UTF-8 character, so folding byte by byte
// only ever folds ASCII letters.
bool SameFileName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

}  // namespace

bool IsKeptName(std::string_view fileName) {
    return std::any_of(kKeptNames.begin(), kKeptNames.end(),
                       [&](std::string_view kept) { return SameFileName(fileName, kept); });
}

}  // namespace keppora
