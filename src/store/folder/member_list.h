#pragma once

#include <string_view>
#include <vector>

#include "store/folder/member_file.h"

namespace keppora {

// One member as the member file holds it: GBK bytes, views into the file's content that stay
// valid while the MemberFile lives; empty for a missing item. Kept undecoded, so listing a
// hundred thousand members costs little more than reading the file.
struct MemberEntry {
    std::string_view card;
    std::string_view name;
    std::string_view phone;
    std::string_view points;
};

// The file's members, in file order, in one pass: every card taken as Member::enrolled says,
// by a 姓名 or a 积分 that is not empty, the administrator's section left out. Each card is listed
// once, with what a look-up shows: the first of its sections and the first of each of its items.
std::vector<MemberEntry> ListMembers(const MemberFile& file);

}  // namespace keppora
