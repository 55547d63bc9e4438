#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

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
    std::size_t more = 0;            // how many others matched too, counted up to a bound
    bool moreBeyond = false;         // others matched beyond that bound: counting stopped there
};

// How many members a search counts beyond those it shows: enough to tell the cashier to type
// more, and a bound on the work a keystroke makes however many members there are.
inline constexpr std::size_t kMoreCountedAtMost = 1000;

// Finding a member without the card, opened once and asked at every keystroke, from one thread
// at a time, which need not be the one that opened it.
class MemberFinder {
  public:
    virtual ~MemberFinder() = default;

    // The members whose name, phone or card number contains the typed text, blanks around it
    // left off; every member for no text. At most `limit` are shown; the others are counted up
    // to `counted`. Fails only when the store could not be asked.
    [[nodiscard]] virtual Result<MemberMatches> Find(std::string_view typed, std::size_t limit,
                                                     std::size_t counted) const = 0;
};

}  // namespace keppora
