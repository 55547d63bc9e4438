#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace keppora {

// A member as the find-member list shows it: UTF-8, with U+FFFD for each byte the store could
// not decode.
struct FoundMember {
    std::string card;
    std::string name;
    std::string phone;
    std::string points;
};

struct MemberMatches {
    std::vector<FoundMember> shown;  // by card number, no more than asked for
    std::size_t more = 0;            // how many others matched too
};

// Finding a member without the card, opened once and asked at every keystroke.
class MemberFinder {
  public:
    virtual ~MemberFinder() = default;

    // The members whose name, phone or card number contains the typed text, blanks around it
    // left off; every member for no text.
    virtual MemberMatches Find(std::string_view typed, std::size_t limit) const = 0;
};

}  // namespace keppora
