#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace keppora {

// Text to look for in GBK bytes, character by character: it is found only where it starts at a
// character of the text, so a character's second byte never matches a letter and a character
// never matches across two. A byte that is no GBK stands alone, so the characters around it are
// still found. ASCII letters match regardless of case, a two-byte character exactly.
class GbkPattern {
  public:
    // The pattern's GBK bytes, as EncodeGbk gives them.
    explicit GbkPattern(std::string_view gbk);

    // Whether the GBK text contains the pattern. The empty pattern is in every text.
    bool FoundIn(std::string_view text) const;

  private:
    bool MatchesAt(std::string_view text, std::size_t start) const;

    std::string bytes_;              // with the letters that stand alone in lower case
    std::vector<bool> standsAlone_;  // for each byte: a character on its own, not half a pair
};

}  // namespace keppora
