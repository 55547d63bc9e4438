#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

#include "store/member_finder.h"
#include "store/member_table.h"

namespace keppora {

// Finding a member without the card: the store's members are read once, when the search opens,
// and each keystroke filters them in memory. The names and phones stay GBK bytes, as the table
// holds them, and only the rows shown are decoded.
class MemberSearch final : public MemberFinder {
  public:
    explicit MemberSearch(MemberTable members) : members_(std::move(members)) {}

    // The members whose name, phone or card number contains the typed text, blanks around it
    // left off; every member for no text. Matched character by character on the GBK bytes, so
    // a character's second byte never matches a letter and a character never matches across
    // two; ASCII letters regardless of case. Letters alone also find names by pinyin, as
    // PinyinPattern matches them. Each member is listed once, however it matched. Text GBK
    // cannot hold matches nobody. Never fails: the members are in memory.
    Result<MemberMatches> Find(std::string_view typed, std::size_t limit,
                               std::size_t counted) const override;

  private:
    MemberTable members_;
};

}  // namespace keppora
