/*
 * Lists the enrolled members of a member file by walking its ini sections once, in file order.
 * Each section becomes a SectionWalk that collects the first name, phone and points items it
 * meets. When the next section starts, or the walk ends, finish decides whether that section's
 * entry is kept.
 */
#include "store/member_list.h"

#include <optional>
#include <unordered_set>

#include "platform/ini_document.h"
#include "platform/text.h"

namespace keppora {
namespace {

// One section as it is walked: which of the member's items it has met so far.
struct SectionWalk {
    MemberEntry entry;
    bool seen = false;  // a section of the same card came before: the reader never sees this one
    // Each flag is set by the first matching item, so later items with the same key in that
    // section are ignored.
    bool hasName = false;
    bool hasPhone = false;
    bool hasPoints = false;
};

}  // namespace

std::vector<MemberEntry> ListMembers(const MemberFile& file) {
    // The keys are encoded once, so that each item's key is compared as the file's own bytes.
    const std::string name = EncodeGbk(kNameKey).bytes;
    const std::string phone = EncodeGbk(kPhoneKey).bytes;
    const std::string points = EncodeGbk(kPointsKey).bytes;

    std::vector<MemberEntry> members;
    std::unordered_set<std::string> cards;
    std::optional<SectionWalk> walk;
    const auto finish = [&] {
        // A section is kept only when it is the first for its card, has a name or points (the same
        // test as Member::enrolled), and is not kAdminSection under SameIniName.
        if (walk && !walk->seen && (!walk->entry.name.empty() || !walk->entry.points.empty()) &&
            !SameIniName(walk->entry.card, kAdminSection)) {
            members.push_back(walk->entry);
        }
    };
    ForEachIniSection(file.bytes(), {[&](std::string_view section) {
                                         finish();
                                         walk.emplace();
                                         walk->entry.card = section;
                                         // When insert returns false, an earlier section had the
                                         // same key, so this one is marked seen and is later
                                         // dropped.
                                         walk->seen = !cards.insert(IniNameKey(section)).second;
                                     },
                                     [&](std::string_view key, std::string_view value) {
                                         const auto take = [&](const std::string& wanted, bool& has,
                                                               std::string_view& item) {
                                             if (!has && SameIniName(key, wanted)) {
                                                 has = true;
                                                 item = value;
                                             }
                                         };
                                         take(name, walk->hasName, walk->entry.name);
                                         take(phone, walk->hasPhone, walk->entry.phone);
                                         take(points, walk->hasPoints, walk->entry.points);
                                     }});
    // The last section has no later header to finish it.
    finish();
    return members;
}

}  // namespace keppora
