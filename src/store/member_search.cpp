/*
 * Filters a MemberTable held in memory against the cashier's typed text at each keystroke. The
 * text is trimmed, encoded to GBK, and turned into a GbkPattern and a PinyinPattern. Every row is
 * tested, and the matches are partly sorted so that only the first `limit` in card order are
 * decoded to UTF-8. The rest are only counted.
 */
#include "store/member_search.h"

#include <algorithm>
#include <vector>

#include "platform/text.h"
#include "store/gbk_pattern.h"
#include "store/pinyin_pattern.h"

namespace keppora {
namespace {

// The typed text without the blanks around it, which no cashier means to look for.
std::string_view TrimTypedBlanks(std::string_view text) {
    // The loop repeats until a pass removes nothing, since blanks of different kinds can be
    // nested. For "\t x", the first pass drops the tab, and the second drops the space to leave
    // "x".
    for (bool trimmed = true; trimmed && !text.empty();) {
        trimmed = false;
        for (const std::string_view blank :
             {std::string_view(" "), std::string_view("\t"), kIdeographicSpace}) {
            if (text.starts_with(blank)) {
                text.remove_prefix(blank.size());
                trimmed = true;
            }
            if (text.ends_with(blank)) {
                text.remove_suffix(blank.size());
                trimmed = true;
            }
        }
    }
    return text;
}

bool IsNumber(std::string_view card) {
    return !card.empty() &&
           std::all_of(card.begin(), card.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Card numbers in the order of their values, then the cards that are no numbers, by their bytes.
bool CardBefore(const MemberRow* a, const MemberRow* b) {
    const bool aNumber = IsNumber(a->card);
    const bool bNumber = IsNumber(b->card);
    if (aNumber != bNumber) {
        // Cards made only of digits sort before all others.
        return aNumber;
    }
    if (aNumber) {
        const auto significant = [](std::string_view number) {
            // Leading zeros are dropped so that numbers compare by value; for example, 0012 and 12
            // both become 12. An all-zero card leaves an empty view.
            const std::size_t first = number.find_first_not_of('0');
            return first == std::string_view::npos ? std::string_view() : number.substr(first);
        };
        const std::string_view aDigits = significant(a->card);
        const std::string_view bDigits = significant(b->card);
        // A shorter significant part is the smaller number, so 99 comes before 100 even though "1"
        // < "9".
        if (aDigits.size() != bDigits.size()) {
            return aDigits.size() < bDigits.size();
        }
        if (aDigits != bDigits) {
            return aDigits < bDigits;
        }
    }
    // Equal values such as 012 and 12, and two cards that are not numbers, fall back to byte
    // order, so 012 comes before 12.
    return a->card < b->card;
}

FoundMember Decoded(const MemberRow& entry) {
    return {DecodeGbk(entry.card), DecodeGbk(entry.name), DecodeGbk(entry.phone),
            DecodeGbk(entry.points)};
}

}  // namespace

Result<MemberMatches> MemberSearch::Find(std::string_view typed, std::size_t limit,
                                         std::size_t counted) const {
    MemberMatches matches;
    const std::string_view trimmed = TrimTypedBlanks(typed);
    const GbkEncoding encoded = EncodeGbk(trimmed);
    if (!encoded.ok()) {
        return matches;  // no member file holds a character GBK lacks
    }
    const GbkPattern pattern(encoded.bytes);
    const PinyinPattern pinyin(trimmed);
    std::vector<const MemberRow*> found;
    for (const MemberRow& member : members_.rows()) {
        if (pattern.FoundIn(member.card) || pattern.FoundIn(member.name) ||
            pattern.FoundIn(member.phone) || pinyin.FoundIn(member.name)) {
            found.push_back(&member);
        }
    }
    // Only the first `shown` pointers are sorted into place; the rest stay unordered, since they
    // are only counted.
    const std::size_t shown = std::min(limit, found.size());
    std::partial_sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(shown),
                      found.end(), CardBefore);
    matches.shown.reserve(shown);
    for (std::size_t i = 0; i < shown; ++i) {
        matches.shown.push_back(Decoded(*found[i]));
    }
    // For example, 1500 found with limit 20 and counted 1000 gives more = 1000 and moreBeyond =
    // true, since 1480 exceed the bound. shown never exceeds found.size(), so the subtraction
    // cannot wrap.
    matches.more = std::min(found.size() - shown, counted);
    matches.moreBeyond = found.size() - shown > counted;
    return matches;
}

}  // namespace keppora
