#include "store/folder/member_list.h"

#include <algorithm>

#include "platform/ini_document.h"
#include "platform/text.h"

namespace keppora {
namespace {

// About what a member's section takes in a shop's file, card, name, phone and points with their
// line breaks: room for the list at once in the usual file, instead of copying it as it grows.
constexpr std::size_t kBytesPerMember = 48;

}  // namespace

std::vector<MemberEntry> ListMembers(const MemberFile& file) {
    const std::string name = EncodeGbk(kNameKey).bytes;
    const std::string phone = EncodeGbk(kPhoneKey).bytes;
    const std::string points = EncodeGbk(kPointsKey).bytes;

    // Every section in file order, with the first of each item; which items the section being
    // walked has shown so far.
    std::vector<MemberEntry> sections;
    sections.reserve(file.bytes().size() / kBytesPerMember);
    bool hasName = false;
    bool hasPhone = false;
    bool hasPoints = false;
    const auto section = [&](std::string_view card) {
        sections.push_back({card, {}, {}, {}});
        hasName = hasPhone = hasPoints = false;
    };
    // Keys come trimmed, and a name of two-byte characters only, as these three are, is the
    // same name exactly when it has the same bytes: no letter in it to fold.
    const auto item = [&](std::string_view key, std::string_view value) {
        MemberEntry& entry = sections.back();
        if (!hasName && key == name) {
            hasName = true;
            entry.name = value;
        } else if (!hasPhone && key == phone) {
            hasPhone = true;
            entry.phone = value;
        } else if (!hasPoints && key == points) {
            hasPoints = true;
            entry.points = value;
        }
    };
    ForEachIniSection(file.bytes(), section, item);

    // The reader never reaches a section whose card came before.
    std::vector<std::string_view> cards;
    cards.reserve(sections.size());
    for (const MemberEntry& entry : sections) {
        cards.push_back(entry.card);
    }
    const std::vector<bool> repeated = RepeatedIniNames(cards);

    std::size_t kept = 0;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const MemberEntry& entry = sections[i];
        if (!repeated[i] && (!entry.name.empty() || !entry.points.empty()) &&
            !SameIniName(entry.card, kAdminSection)) {
            sections[kept++] = entry;
        }
    }
    sections.resize(kept);
    return sections;
}

}  // namespace keppora
