#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace keppora {

// Letters typed to find a name by its pinyin (拼音简码), matched against the name's GBK bytes
// without decoding them. The letters are split into pieces, each the start of a reading of the
// next character of the name, over consecutive characters anywhere in the name: "zs", "zhs",
// "zhangsan" and "sf" are all in 张三丰. A character with several readings matches by any of
// them; an ASCII letter in the name stands for itself, so "amyw" is in Amy王; anything else
// (digits, blanks, characters without a known reading, bytes that are no GBK) matches nothing.
// Letters regardless of case.
class PinyinPattern {
  public:
    // The typed text; a pattern only when it is ASCII letters and nothing else, and not too
    // long for any name.
    explicit PinyinPattern(std::string_view typed);

    bool usable() const { return !letters_.empty(); }

    // Whether the GBK name holds the letters by pinyin; never for a pattern that is not usable.
    bool FoundIn(std::string_view name) const;

  private:
    // Where the letters matched so far can have got to after a character, as bits: bit p is
    // set when the first p letters end at it.
    using Reached = std::uint64_t;

    Reached AfterCharacter(std::string_view name, std::size_t at, std::size_t length,
                           Reached before) const;

    std::string letters_;  // lower case
};

}  // namespace keppora
